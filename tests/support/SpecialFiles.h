#pragma once
// Files that are not regular files, made where a test needs a source that must be
// refused without being opened: a FIFO (opening it for reading blocks until a
// writer comes) and a listening Unix socket (it cannot be opened at all).
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace testing_support {

inline bool MakeFifo(const std::string& path) { return ::mkfifo(path.c_str(), 0600) == 0; }

// A socket bound at path for as long as the object lives.
class BoundSocket {
public:
    explicit BoundSocket(const std::string& path) {
        sockaddr_un address{};
        if (path.size() >= sizeof address.sun_path) return;
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        m_fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (m_fd >= 0 && ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~BoundSocket() {
        if (m_fd >= 0) ::close(m_fd);
    }
    BoundSocket(const BoundSocket&) = delete;
    BoundSocket& operator=(const BoundSocket&) = delete;
    bool IsBound() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

}  // namespace testing_support
