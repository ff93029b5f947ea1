/*
 * Turns Tcl's status codes into C++ exceptions and back. Commands run in global scope from words
 * already split; a failure leaves its message in the interpreter's result, which must be read
 * before another Tcl call replaces it. CommandSet ties a table of commands to its own lifetime.
 */
#include "tk/tcl_glue.hpp"

#include <stdexcept>
#include <vector>

namespace calc {

std::string_view text_of(Tcl_Obj* obj) {
    Tcl_Size length = 0;
    const char* bytes = Tcl_GetStringFromObj(obj, &length);
    return {bytes, static_cast<std::size_t>(length)};
}

TclObj list_of(std::initializer_list<std::string_view> elements) {
    TclObj list(Tcl_NewListObj(0, nullptr));
    for (const std::string_view element : elements) {
        const TclObj item(element);
        Tcl_ListObjAppendElement(nullptr, list.get(), item.get());
    }
    return list;
}

bool try_run(Tcl_Interp* interp, std::initializer_list<TclObj> words) {
    std::vector<Tcl_Obj*> objv;
    objv.reserve(words.size());
    // The pointers are borrowed: words holds the references until the evaluation returns.
    for (const TclObj& word : words) {
        objv.push_back(word.get());
    }
    return Tcl_EvalObjv(interp, static_cast<Tcl_Size>(objv.size()), objv.data(), TCL_EVAL_GLOBAL) ==
           TCL_OK;
}

void run(Tcl_Interp* interp, std::initializer_list<TclObj> words) {
    if (!try_run(interp, words)) {
        throw_tcl_failure(interp);
    }
}

TclObj result_of(Tcl_Interp* interp, std::initializer_list<TclObj> words) {
    run(interp, words);
    // Takes its own reference, so the object outlives the next command's reset of the result.
    return TclObj(Tcl_GetObjResult(interp));
}

void set_variable(Tcl_Interp* interp, const std::string& name, Tcl_Obj* value) {
    if (Tcl_SetVar2Ex(interp, name.c_str(), nullptr, value, TCL_GLOBAL_ONLY | TCL_LEAVE_ERR_MSG) ==
        nullptr) {
        throw_tcl_failure(interp);
    }
}

void throw_tcl_failure(Tcl_Interp* interp) {
    throw std::runtime_error(Tcl_GetStringResult(interp));
}

int report_to_tcl(Tcl_Interp* interp, const std::exception* failure) noexcept {
    // Tcl copies the text, so the result outlives the exception.
    Tcl_SetObjResult(
        interp, Tcl_NewStringObj(failure != nullptr ? failure->what() : "unknown failure", -1));
    return TCL_ERROR;
}

CommandSet::CommandSet(Tcl_Interp* interp, std::span<const Command> table, void* client_data)
    : interp_(interp), table_(table) {
    Tcl_CmdInfo existing;
    // Checked before anything is created: a constructor that throws runs no destructor, so
    // commands already made would stay.
    if (!table.empty() && Tcl_GetCommandInfo(interp, table.front().name, &existing) != 0) {
        throw std::logic_error(std::string("this interpreter already has ") + table.front().name);
    }
    for (const Command& command : table) {
        Tcl_CreateObjCommand(interp, command.name, command.proc, client_data, nullptr);
    }
}

CommandSet::~CommandSet() {
    // For a name already gone Tcl_DeleteCommand just returns -1, which is ignored.
    for (const Command& command : table_) {
        Tcl_DeleteCommand(interp_, command.name);
    }
}

} // namespace calc
