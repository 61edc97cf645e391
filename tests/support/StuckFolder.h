#pragma once
// A folder whose looks, made in the program's own process (the walks of a
// folder tree, the following of links), never answer: while a StuckFolder
// lives, a look at its path or below it off the window's thread waits until
// the object goes; one of the window's own fails at once and is counted,
// so that it fails the test rather than holding it, and named by its call
// and path.
//
// It takes the place of the C library's looks at a path (stat, lstat and
// their 64-bit and statx forms, access, opendir, readlink, and realpath,
// which follows links within the library) for the whole test program:
// include it in one source file of a program only. A test program that
// takes their place itself defines KEST_STUCK_FOLDER_ASKED before including
// it, and asks StuckFolder::Stuck from its own.

#include <QFile>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

class StuckFolder
{
public:
    explicit StuckFolder(const QString& path)
    {
        const std::lock_guard<std::mutex> hold(state().lock);
        state().path = QFile::encodeName(path).toStdString();
        state().let = false;
        state().window = std::this_thread::get_id();
        state().windowLooks = 0;
        state().windowLooked.clear();
    }
    ~StuckFolder()
    {
        const std::lock_guard<std::mutex> hold(state().lock);
        state().path.clear();
        state().let = true;
        state().letGo.notify_all();
    }
    StuckFolder(const StuckFolder&) = delete;
    StuckFolder& operator=(const StuckFolder&) = delete;

    // The looks the window's thread made at the folder.
    static int WindowLooks() { return state().windowLooks; }
    // The same, each as its call and path, in turn.
    static QStringList WindowLooked()
    {
        const std::lock_guard<std::mutex> hold(state().lock);
        return state().windowLooked;
    }
    // The looks of other threads waiting at the folder now.
    static int HeldLooks() { return state().held; }

    // True where the look fails (the window's own); a look of another
    // thread returns once the folder is let go, and is then made.
    static bool Stuck(const char* path, const char* call = "look")
    {
        std::unique_lock<std::mutex> hold(state().lock);
        const std::string& stuck = state().path;
        if (stuck.empty() || !path || std::strncmp(path, stuck.c_str(), stuck.size()) != 0)
            return false;
        if (std::this_thread::get_id() == state().window) {
            ++state().windowLooks;
            state().windowLooked.append(QLatin1String(call) + QLatin1Char(' ') + QFile::decodeName(path));
            errno = EIO;
            return true;
        }
        ++state().held;
        state().letGo.wait(hold, [] { return state().let; });
        --state().held;
        return false;
    }

private:
    struct State
    {
        std::mutex lock;
        std::condition_variable letGo;
        std::string path;
        bool let = false;
        std::thread::id window;
        std::atomic<int> windowLooks{0};
        QStringList windowLooked;
        std::atomic<int> held{0};
    };
    static State& state()
    {
        static State instance;
        return instance;
    }
};

#ifndef KEST_STUCK_FOLDER_ASKED
extern "C" int stat(const char* __restrict path, struct stat* __restrict found) noexcept
{
    return StuckFolder::Stuck(path, "stat") ? -1 : int(::syscall(SYS_newfstatat, AT_FDCWD, path, found, 0));
}
extern "C" int lstat(const char* __restrict path, struct stat* __restrict found) noexcept
{
    return StuckFolder::Stuck(path, "lstat")
               ? -1
               : int(::syscall(SYS_newfstatat, AT_FDCWD, path, found, AT_SYMLINK_NOFOLLOW));
}
extern "C" int stat64(const char* __restrict path, struct stat64* __restrict found) noexcept
{
    return StuckFolder::Stuck(path, "stat64") ? -1 : int(::syscall(SYS_newfstatat, AT_FDCWD, path, found, 0));
}
extern "C" int lstat64(const char* __restrict path, struct stat64* __restrict found) noexcept
{
    return StuckFolder::Stuck(path, "lstat64")
               ? -1
               : int(::syscall(SYS_newfstatat, AT_FDCWD, path, found, AT_SYMLINK_NOFOLLOW));
}
extern "C" int statx(int at, const char* __restrict path, int flags, unsigned int mask,
                     struct statx* __restrict found) noexcept
{
    return StuckFolder::Stuck(path, "statx") ? -1 : int(::syscall(SYS_statx, at, path, flags, mask, found));
}
extern "C" int access(const char* path, int mode) noexcept
{
    return StuckFolder::Stuck(path, "access") ? -1 : int(::syscall(SYS_faccessat, AT_FDCWD, path, mode));
}
extern "C" DIR* opendir(const char* path)
{
    if (StuckFolder::Stuck(path, "opendir"))
        return nullptr;
    const int folder = int(::syscall(SYS_openat, AT_FDCWD, path, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder < 0)
        return nullptr;
    DIR* opened = ::fdopendir(folder);
    if (!opened)
        ::close(folder);
    return opened;
}
extern "C" ssize_t readlink(const char* __restrict path, char* __restrict target, size_t size) noexcept
{
    return StuckFolder::Stuck(path, "readlink")
               ? -1
               : ssize_t(::syscall(SYS_readlinkat, AT_FDCWD, path, target, size));
}
extern "C" char* realpath(const char* __restrict path, char* __restrict resolved) noexcept
{
    if (StuckFolder::Stuck(path, "realpath"))
        return nullptr;
    using Follow = char* (*)(const char*, char*);
    static const auto library = reinterpret_cast<Follow>(::dlsym(RTLD_NEXT, "realpath"));
    if (!library) {
        errno = ENOSYS;
        return nullptr;
    }
    return library(path, resolved);
}
#endif
