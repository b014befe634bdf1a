/*
 * Gives Zip default construction and destruction; Unzip ignores both paths and always returns 0.
 */
#include "engine/Zip.h"

Zip::Zip() = default;

Zip::~Zip() = default;

int Zip::Unzip(CString, CString) { return 0; }
