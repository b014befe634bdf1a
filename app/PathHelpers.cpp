#include "app/PathHelpers.h"

#include <sys/stat.h>

#include "platform/core/FileSystem.h"
#include "platform/core/TextConversion.h"

bool IsRegularFile(const CString& path) {
    if (path.IsEmpty()) return false;
    struct stat st {};
    return ::stat(ToUtf8(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}
