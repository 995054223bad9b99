#pragma once
// The UI framework's dynamic-array utilities: the base set of the general library's TArrayUtils
// (building, searching, copying, iterating, sorting, reordering, appending, inserting, deleting).

#include "Tav.ArrayHelpers.h"

namespace Orvex::ArrayHelpers {

template <typename T>
class TArrayUtils : public Tav::ArrayHelpers::TArrayUtilsBase<T> {};

}  // namespace Orvex::ArrayHelpers
