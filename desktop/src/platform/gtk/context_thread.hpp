#pragma once
// Builds the application context on a thread of its own with an 8 MiB stack.

#include "core/context.hpp"

namespace orvel::gtk {

inline constexpr std::size_t kContextThreadStack = 8 * 1024 * 1024;

// Starts the context thread with the asset table's fixed parts and joins it at once.
// Every failure is reported on standard error and ends the process with status 101.
Context build_context_on_thread(AssetTable assets, WindowIcon icon);

}  // namespace orvel::gtk
