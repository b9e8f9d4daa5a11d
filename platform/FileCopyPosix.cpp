// The copy on POSIX: copy_file_range lets the file system share or move the blocks itself,
// sendfile keeps them in the kernel where it cannot, and a read/write loop does the rest (and
// tells which side an error came from). futimens sets the time before the copy is named.
#include "platform/FileCopy.h"
#include "platform/FileSystem.h"
#include "platform/OwnedDescriptor.h"
#include "platform/StagedFile.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

namespace palvo::platform {

namespace {

using Failure = FileCopyResult::Failure;

constexpr std::size_t piece = 1 << 20;

struct TargetFolder {
    bool isNew = false; // so that nothing can be in it yet
    int failure = 0;    // why it could not be made, if it could not
};

// Makes the target's folder.
TargetFolder madeFolderOf(const std::string& target) {
    const std::string folder = target.substr(0, target.rfind('/'));
    if (::mkdir(folder.c_str(), 0777) == 0)
        return {true, 0};
    if (errno == EEXIST)
        return {};
    if (errno != ENOENT)
        return {false, errno};
    return {false, createFolders(folder)};
}

bool sameFile(const struct stat& source, const std::string& target) {
    struct stat existing;
    return ::lstat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode) &&
           existing.st_size == source.st_size && existing.st_mtim.tv_sec == source.st_mtim.tv_sec &&
           existing.st_mtim.tv_nsec == source.st_mtim.tv_nsec;
}

bool stopped(const std::atomic<bool>* stop) {
    return stop && stop->load();
}

enum class KernelCopy { done, stoppedShort, stopped };

// Kernel-side copying until the end of the source; stoppedShort when it stopped short for any
// reason, with both file offsets where it stopped, for the loop to go on from there.
template <typename Step>
KernelCopy copiedInKernel(int in, int out, std::uint64_t& bytes, const std::atomic<bool>* stop,
                          Step step) {
    for (;;) {
        if (stopped(stop))
            return KernelCopy::stopped;
        const ssize_t moved = step(in, out);
        if (moved == 0)
            return KernelCopy::done;
        if (moved < 0) {
            if (errno == EINTR)
                continue;
            return KernelCopy::stoppedShort;
        }
        bytes += static_cast<std::uint64_t>(moved);
    }
}

FileCopyResult copyByLoop(int in, int out, FileCopyResult result, const std::atomic<bool>* stop) {
    std::string buffer(piece, '\0');
    for (;;) {
        if (stopped(stop))
            return {Failure::stopped, 0};
        const ssize_t got = ::read(in, buffer.data(), buffer.size());
        if (got == 0)
            return result;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return {Failure::source, errno};
        }
        for (ssize_t done = 0; done < got;) {
            const ssize_t written =
                ::write(out, buffer.data() + done, static_cast<std::size_t>(got - done));
            if (written < 0) {
                if (errno == EINTR)
                    continue;
                return {Failure::write, errno};
            }
            done += written;
        }
        result.bytes += static_cast<std::uint64_t>(got);
    }
}

} // namespace

FileCopyResult copyFile(const std::string& source, const std::string& target,
                        const std::atomic<bool>* stop) {
    if (source.find('\0') != std::string::npos)
        return {Failure::source, ENOENT};
    // Not blocking: a named pipe in the folder must not hang the run.
    const OwnedDescriptor in(::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat status;
    if (in.get() < 0 || ::fstat(in.get(), &status) != 0)
        return {Failure::source, errno};
    if (!S_ISREG(status.st_mode))
        return {Failure::source, EINVAL};
    const TargetFolder folder = madeFolderOf(target);
    if (!folder.isNew && sameFile(status, target))
        return {};

    StagedFile copy(target);
    if (const int code = copy.create())
        return {Failure::target, creationFailure(code, folder.failure)};
    const int out = static_cast<int>(copy.handle());
    FileCopyResult result{Failure::none, 0, true, 0};
    KernelCopy inKernel = copiedInKernel(in.get(), out, result.bytes, stop, [](int from, int to) {
        return ::copy_file_range(from, nullptr, to, nullptr, piece, 0);
    });
    if (inKernel == KernelCopy::stoppedShort)
        inKernel = copiedInKernel(in.get(), out, result.bytes, stop, [](int from, int to) {
            return ::sendfile(to, from, nullptr, piece);
        });
    if (inKernel == KernelCopy::stopped)
        return {Failure::stopped, 0};
    if (inKernel == KernelCopy::stoppedShort) {
        result = copyByLoop(in.get(), out, result, stop);
        if (result.failure != Failure::none)
            return result;
    }
    const timespec times[2] = {{0, UTIME_OMIT}, status.st_mtim};
    if (::futimens(out, times) != 0)
        return {Failure::write, errno};
    // A first copy, the common case, is named at once rather than renamed into place.
    if (const int code = copy.placeAtFreeTarget(); code >= 0)
        return code == 0 ? result : FileCopyResult{Failure::write, code};
    if (const int code = copy.finish())
        return {Failure::write, code};
    if (const int code = copy.replaceTarget())
        return {Failure::target, code};
    return result;
}

} // namespace palvo::platform
