// The calculator's arithmetic engine: values, their text forms, the expression
// evaluator and the operations behind its marks. Pure functions, no state, no
// toolkit: everything here is safe to call from any thread. The rest of the program
// and the tests include the engine through this header alone.
#pragma once

#include "engine/evaluator.hpp"
#include "engine/number.hpp"
#include "engine/operations.hpp"
