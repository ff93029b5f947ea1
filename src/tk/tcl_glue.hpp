// What the window needs of Tcl's C API to call Tk safely from C++: reference-counted
// objects, commands run word by word (never parsed from text), and the edge at which a
// C++ command procedure hands control back to Tcl.
#pragma once

#include <exception>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <tcl.h>

// Tcl 9 counts string and list lengths in Tcl_Size; Tcl 8.6 has plain int.
#if TCL_MAJOR_VERSION < 9 && !defined(TCL_SIZE_MAX)
using Tcl_Size = int;
#endif

namespace calc {

/// One reference to a Tcl object, released with the holder.
class TclObj {
public:
    explicit TclObj(Tcl_Obj* obj) noexcept : obj_(obj) { Tcl_IncrRefCount(obj_); }
    TclObj(std::string_view text)
        : TclObj(Tcl_NewStringObj(text.data(), static_cast<Tcl_Size>(text.size()))) {}
    TclObj(const char* text) : TclObj(std::string_view(text)) {}
    TclObj(const std::string& text) : TclObj(std::string_view(text)) {}
    TclObj(const TclObj& other) noexcept : TclObj(other.obj_) {}
    TclObj& operator=(const TclObj&) = delete;
    ~TclObj() { Tcl_DecrRefCount(obj_); }

    /// The object itself, valid while the holder lives.
    Tcl_Obj* get() const noexcept { return obj_; }

private:
    Tcl_Obj* obj_;
};

/// The UTF-8 text of obj, valid while obj lives unchanged.
std::string_view text_of(Tcl_Obj* obj);

/// A Tcl list, which is also a well-quoted command: its elements are never re-parsed.
TclObj list_of(std::initializer_list<std::string_view> elements);

/// Runs one Tcl command given word by word; false with Tcl's message as the result.
bool try_run(Tcl_Interp* interp, std::initializer_list<TclObj> words);

/// Runs one Tcl command given word by word; throws std::runtime_error with Tcl's message.
void run(Tcl_Interp* interp, std::initializer_list<TclObj> words);

/// Runs one Tcl command given word by word and returns its result; throws as run does.
TclObj result_of(Tcl_Interp* interp, std::initializer_list<TclObj> words);

/// Sets a global Tcl variable to value; throws std::runtime_error with Tcl's message.
void set_variable(Tcl_Interp* interp, const std::string& name, Tcl_Obj* value);

/// Throws std::runtime_error with the message a failed Tcl call left in interp's result.
[[noreturn]] void throw_tcl_failure(Tcl_Interp* interp);

/// Puts a failure's text in the interpreter's result, as a command's TCL_ERROR hands it on.
int report_to_tcl(Tcl_Interp* interp, const std::exception* failure) noexcept;

/// Runs a command body with Tcl's C frames below it: no exception may pass. Checks the
/// number of arguments first (arity words after the command's name).
template <typename Body>
int guarded(Tcl_Interp* interp, int objc, Tcl_Obj* const objv[], int arity, const char* usage,
            Body&& body) noexcept {
    if (objc != arity + 1) {
        Tcl_WrongNumArgs(interp, 1, objv, usage);
        return TCL_ERROR;
    }
    try {
        body();
        Tcl_ResetResult(interp);
        return TCL_OK;
    } catch (const std::exception& failure) {
        return report_to_tcl(interp, &failure);
    } catch (...) {
        return report_to_tcl(interp, nullptr);
    }
}

/// The command of a method that takes no argument, called on the object given as the
/// command's client data.
template <typename Object, void (Object::*method)()>
int method_cmd(void* object, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) noexcept {
    return guarded(interp, objc, objv, 0, "", [&] { (static_cast<Object*>(object)->*method)(); });
}

/// A Tcl command that calls into a C++ object given as its client data.
struct Command {
    const char* name;
    Tcl_ObjCmdProc* proc;
};

/// The commands of one C++ object, which live as long as the holder: Tcl must never call
/// into an object that is gone.
class CommandSet {
public:
    /// Creates each command of table with client_data; throws std::logic_error when the first
    /// one exists already, as it does when a second object would take the same commands.
    CommandSet(Tcl_Interp* interp, std::span<const Command> table, void* client_data);
    /// Deletes each command of the table that still exists.
    ~CommandSet();
    CommandSet(const CommandSet&) = delete;
    CommandSet& operator=(const CommandSet&) = delete;

private:
    Tcl_Interp* interp_;
    std::span<const Command> table_;
};

} // namespace calc
