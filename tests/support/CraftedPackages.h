#pragma once
// Word-processing packages built in code, each with one feature that the
// Advanced rebuild must carry over (or leave out) for a word processor to open
// the result: markup of current word processors, comments, notes, headers, a
// picture, numbering, nested tables, the strict format, and damage.
#include <map>
#include <string>
#include <vector>

#include "platform/core/CString.h"

namespace testing_support {

struct CraftedPackage {
    const char* name;
    // Entry name -> bytes, stored in this order of the map.
    std::map<std::string, std::string> parts;
    // Words that the opened document must show, in this order.
    std::vector<std::string> shown;
    // Words that must not show (left out as damaged).
    std::vector<std::string> notShown;
    // Words that the headers and footers of the opened document must show.
    std::vector<std::string> headerShown = {};
    // Whether the rebuilt package, intact in and out, must print page for page as
    // the original does.
    bool printsAsOriginal = false;
    // Words that Writer shows in a frame of their own (a text box): its plain text
    // leaves them out, its flat OpenDocument text holds them.
    std::vector<std::string> framed = {};
};

std::vector<CraftedPackage> CraftedPackages();

// The package file of the parts: every entry deflated, with a central directory.
std::string PackageBytes(const CraftedPackage& package);

// A path in the source tree ("res/template/parts"): from the source folder that
// the build passes to the test support, else from this file's own name, whether
// the compiler was given it absolute or relative to the build folder.
std::string SourceTreePath(const std::string& relative);

// Copies the template package's parts, as the program embeds them, to folder
// (which must not exist yet; a trailing separator is allowed). True on success.
bool CopyTemplateParts(const CString& folder);

}  // namespace testing_support
