#include "platform/core/FileIdentity.h"

#include <climits>
#include <cstdlib>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/core/TextConversion.h"

namespace {

std::string CurrentFolder() {
    std::vector<char> buffer(PATH_MAX + 1);
    return ::getcwd(buffer.data(), buffer.size()) ? std::string(buffer.data()) : std::string();
}

// "." and empty pieces dropped, ".." taking back the piece before it (never above
// the root), as the file system would walk the path were every piece a folder.
std::string LexicallyNormal(const std::string& absolute) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start <= absolute.size()) {
        std::size_t end = absolute.find('/', start);
        if (end == std::string::npos) end = absolute.size();
        std::string piece = absolute.substr(start, end - start);
        if (piece == "..") {
            if (!pieces.empty()) pieces.pop_back();
        } else if (!piece.empty() && piece != ".") {
            pieces.push_back(std::move(piece));
        }
        start = end + 1;
    }
    std::string out;
    for (const std::string& piece : pieces) out += "/" + piece;
    return out.empty() ? "/" : out;
}

// The deepest leading part of path that exists, resolved by realpath (which walks
// links and ".." as the system does), followed by the rest, normalised lexically:
// the rest names nothing that exists, so no link in it can lead elsewhere.
std::string Canonical(const std::string& absolute) {
    std::string head = absolute;
    while (head.size() > 1) {
        const std::size_t slash = head.rfind('/');
        head = slash == 0 ? std::string("/") : head.substr(0, slash);
        if (char* resolved = ::realpath(head.c_str(), nullptr)) {
            std::string folder(resolved);
            std::free(resolved);
            return LexicallyNormal(folder + absolute.substr(head.size()));
        }
    }
    return LexicallyNormal(absolute);
}

}  // namespace

std::size_t FileIdentityHash::operator()(const FileIdentity& identity) const {
    const std::size_t inode = std::hash<std::uint64_t>{}(identity.inode * 0x9E3779B97F4A7C15ull ^ identity.device);
    return identity.canonical.empty() ? inode : inode ^ std::hash<std::string>{}(identity.canonical);
}

FileIdentity FileIdentityOf(const CString& path) {
    const std::string bytes = ToUtf8(path);
    struct stat st {};
    if (!bytes.empty() && ::stat(bytes.c_str(), &st) == 0)
        return FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino), {}};
    const std::string absolute = (bytes.empty() || bytes[0] != '/') ? CurrentFolder() + "/" + bytes : bytes;
    return FileIdentity{0, 0, Canonical(absolute)};
}
