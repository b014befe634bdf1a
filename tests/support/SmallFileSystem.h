#pragma once
// A small file system of its own for the life of the object: a tmpfs mounted on a
// new folder, so that a test can fill it to its limits without touching the
// machine's disks. Mounting needs root (as the CI runs); without it IsMounted()
// is false and the test should skip.
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdint>
#include <string>

namespace testing_support {

class SmallFileSystem {
public:
    // options as mount(8) takes them for tmpfs, e.g. "size=24m,nr_inodes=5000".
    SmallFileSystem(std::string folder, const std::string& options) : m_folder(std::move(folder)) {
        if (::mkdir(m_folder.c_str(), 0700) != 0) return;
        m_mounted = ::mount("tmpfs", m_folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
    }
    ~SmallFileSystem() {
        if (m_mounted) ::umount2(m_folder.c_str(), MNT_DETACH);
        ::rmdir(m_folder.c_str());
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    bool IsMounted() const { return m_mounted; }
    const std::string& Folder() const { return m_folder; }

    // What an unprivileged user may still use: bytes, and files or folders.
    std::uint64_t FreeBytes() const {
        struct statvfs fs {};
        ::statvfs(m_folder.c_str(), &fs);
        return static_cast<std::uint64_t>(fs.f_bavail) * (fs.f_frsize ? fs.f_frsize : fs.f_bsize);
    }
    std::uint64_t FreeInodes() const {
        struct statvfs fs {};
        ::statvfs(m_folder.c_str(), &fs);
        return fs.f_favail;
    }
    std::uint64_t Inodes() const {
        struct statvfs fs {};
        ::statvfs(m_folder.c_str(), &fs);
        return fs.f_files;
    }

private:
    std::string m_folder;
    bool m_mounted = false;
};

}  // namespace testing_support
