#pragma once
// Stop for the Advanced steps after the salvage. Each step asks between units of
// its work (a block, a stretch of rows, a part, a chunk of a part), so that Stop
// ends any of them within a moment; a stopped step reports failure to its caller
// as it does for a part it could not write, and leaves no output that could pass
// for a whole one.
#include <functional>

enum class AdvancedStep {
    kRebuild,        // the walk over the recovered blocks
    kFragmentCheck,  // the well-formedness checks of blocks and table rows
    kPlan,           // which parts make the package
    kMending,        // what the carried parts must lose, and writing them without it
    kPartMoves,      // moving the chosen parts into the template folder
    kZipping,        // packing the template folder
};

// True when Stop was requested (IsStopRequested), after the hook, if one is set,
// has been told which step asks.
bool AdvancedStopRequested(AdvancedStep step);

// Sets the hook that each ask of the steps calls first; an empty hook removes it.
// For tests, which request Stop from it at a chosen point of a step; it must not
// be changed while a step runs.
void SetAdvancedStopHook(std::function<void(AdvancedStep)> hook);
