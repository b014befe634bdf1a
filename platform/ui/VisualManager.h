#pragma once
// The kit's look: the Office 2007 visual manager in its black style, made the
// default so that every window created afterwards is drawn in it. Here the look
// is a Qt style sheet compiled in as a resource of type "TEXT".
#include "platform/core/Types.h"

class CBCGPVisualManager {
public:
    virtual ~CBCGPVisualManager() = default;
    // Applies the look of the manager at once (the runtime class's instance).
    static void SetDefaultManager(CBCGPVisualManager* (*factory)());
};

class CBCGPVisualManager2007 : public CBCGPVisualManager {
public:
    enum Style { VS2007_LunaBlue = 0, VS2007_ObsidianBlack = 1, VS2007_Aqua = 2, VS2007_Silver = 3 };
    static void SetStyle(Style style);
    static CBCGPVisualManager* Create();
    // The style sheet resource of each style; the program registers the black one.
    static void SetStyleSheetResource(Style style, UINT textResourceId);
};
#define RUNTIME_CLASS(theClass) (&theClass::Create)

// The kit's global clean-up at exit: the style sheet is dropped.
void BCGCBProCleanUp();
// The style sheet now applied, empty when none.
const char* CurrentStyleSheetName();
