// The copy on Linux: where the source has fewer blocks than its size takes, its data is found
// with SEEK_DATA and SEEK_HOLE, so that the holes of a sparse file are never written; each
// stretch of data goes by copy_file_range (the file system may share or move the blocks
// itself), by sendfile where it cannot (the bytes stay in the kernel), and by a read/write loop
// for the rest (which tells which side an error came from). futimens sets the time before the
// copy is named.
#include "platform/FileCopy.h"
#include "platform/FileSystem.h"
#include "platform/OwnedDescriptor.h"
#include "platform/StagedFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

namespace palvo::platform {

namespace {

using Failure = FileCopyResult::Failure;

constexpr std::size_t piece = 1 << 20;

bool sameFile(const struct stat& source, const std::string& target) {
    struct stat existing;
    return ::lstat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode) &&
           existing.st_size == source.st_size && existing.st_mtim.tv_sec == source.st_mtim.tv_sec &&
           existing.st_mtim.tv_nsec == source.st_mtim.tv_nsec;
}

bool stopped(const std::atomic<bool>* stop) {
    return stop && stop->load();
}

Failure openingFailure(int code) {
    return code == ENOENT || code == ENOTDIR ? Failure::gone : Failure::source;
}

// Copies stretches of data from one file into the other at the same offsets, each the fastest
// way that works: a way that fails once is not tried again for the file, and the read/write
// loop, the last, reports what failed.
class StretchCopier {
public:
    StretchCopier(int in, int out, const std::atomic<bool>* stop)
        : in_(in), out_(out), stop_(stop) {}

    // Failure::none when the stretch is copied, or the source ended within it.
    FileCopyResult copy(off_t at, off_t length) {
        const off_t end = at + length;
        while (at < end) {
            if (stopped(stop_))
                return {Failure::stopped, 0};
            const auto size = static_cast<std::size_t>(std::min<off_t>(end - at, piece));
            ssize_t moved = -1;
            if (way_ == Way::copyRange) {
                loff_t from = at;
                loff_t to = at;
                moved = ::copy_file_range(in_, &from, out_, &to, size, 0);
            } else if (way_ == Way::sendFile) {
                off_t from = at;
                moved = ::lseek(out_, at, SEEK_SET) < 0 ? -1 : ::sendfile(out_, in_, &from, size);
            } else {
                const FileCopyResult looped = byLoop(at, size, moved);
                if (looped.failure != Failure::none)
                    return looped;
            }
            if (moved < 0) {
                if (errno != EINTR)
                    way_ = way_ == Way::copyRange ? Way::sendFile : Way::loop;
                continue;
            }
            if (moved == 0)
                break;
            at += moved;
            end_ = std::max(end_, at);
        }
        return {};
    }

    // Where the last byte copied so far ends.
    std::uint64_t copiedUpTo() const noexcept { return static_cast<std::uint64_t>(end_); }

private:
    enum class Way { copyRange, sendFile, loop };

    FileCopyResult byLoop(off_t at, std::size_t size, ssize_t& moved) {
        buffer_.resize(piece);
        for (;;) {
            moved = ::pread(in_, buffer_.data(), size, at);
            if (moved >= 0)
                break;
            if (errno != EINTR)
                return {Failure::source, errno};
        }
        for (ssize_t done = 0; done < moved;) {
            const ssize_t written = ::pwrite(out_, buffer_.data() + done,
                                             static_cast<std::size_t>(moved - done), at + done);
            if (written < 0) {
                if (errno == EINTR)
                    continue;
                return {Failure::write, errno};
            }
            done += written;
        }
        return {};
    }

    int in_;
    int out_;
    const std::atomic<bool>* stop_;
    Way way_ = Way::copyRange;
    off_t end_ = 0;
    std::string buffer_;
};

// Copies the data of the source, stretch by stretch, and gives the copy the source's size;
// where the system cannot tell the data from the holes, the whole file is one stretch.
FileCopyResult copyData(int in, int out, const struct stat& source, const std::atomic<bool>* stop) {
    StretchCopier stretches(in, out, stop);
    // A file with blocks for all its bytes has no holes to look for: one stretch to its end.
    if (source.st_blocks * 512 >= source.st_size) {
        FileCopyResult whole = stretches.copy(0, std::numeric_limits<off_t>::max());
        if (whole.failure == Failure::none) {
            whole.copied = true;
            whole.bytes = stretches.copiedUpTo();
        }
        return whole;
    }
    off_t at = 0;
    for (;;) {
        off_t data = ::lseek(in, at, SEEK_DATA);
        off_t hole = data;
        if (data < 0) {
            if (errno == ENXIO)
                break; // a hole up to the end, or the end
            if (errno != EINVAL && errno != EOPNOTSUPP)
                return {Failure::source, errno};
            data = at;
            hole = std::numeric_limits<off_t>::max();
        } else if ((hole = ::lseek(in, data, SEEK_HOLE)) < 0) {
            return {Failure::source, errno};
        }
        if (hole <= data) // the file cut short meanwhile
            break;
        if (const FileCopyResult stretch = stretches.copy(data, hole - data);
            stretch.failure != Failure::none)
            return stretch;
        if (hole == std::numeric_limits<off_t>::max())
            break;
        at = hole;
    }
    const off_t size = ::lseek(in, 0, SEEK_END);
    if (size < 0)
        return {Failure::source, errno};
    struct stat written;
    if (::fstat(out, &written) != 0)
        return {Failure::write, errno};
    if (written.st_size < size && ::ftruncate(out, size) != 0)
        return {Failure::write, errno};
    return {Failure::none, 0, true, static_cast<std::uint64_t>(std::max(written.st_size, size))};
}

} // namespace

FileCopyResult copyFile(const std::string& source, const std::string& target,
                        const std::atomic<bool>* stop) {
    if (source.find('\0') != std::string::npos)
        return {Failure::source, ENOENT};
    // A device is never opened: opening some of them does something.
    struct stat status;
    if (::stat(source.c_str(), &status) != 0)
        return {openingFailure(errno), errno};
    if (!S_ISREG(status.st_mode))
        return {Failure::notAFile, 0};
    // Not blocking: a named pipe put in the file's place since must not hang the run.
    const OwnedDescriptor in(::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (in.get() < 0)
        return {openingFailure(errno), errno};
    if (::fstat(in.get(), &status) != 0)
        return {Failure::source, errno};
    if (!S_ISREG(status.st_mode))
        return {Failure::notAFile, 0};
    const std::string targetFolder = folderPart(target);
    const MadeFolder folder = makeFolder(targetFolder);
    if (!folder.isNew) {
        if (sameFile(status, target))
            return {};
        removeStaleStagedFiles(targetFolder);
    }

    StagedFile copy(target);
    if (const int code = folder.isNew ? copy.createForFreeTarget() : copy.create())
        return {Failure::target, creationFailure(code, folder.failure)};
    const int out = static_cast<int>(copy.handle());
    const FileCopyResult result = copyData(in.get(), out, status, stop);
    if (result.failure != Failure::none)
        return result;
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

CopyTrouble copyTroubleOf(int code) {
    switch (code) {
    case EACCES:
    case EPERM:
    case EROFS:
        return CopyTrouble::noAccess;
    case ENOSPC:
    case EDQUOT:
        return CopyTrouble::diskFull;
    default:
        return CopyTrouble::other;
    }
}

} // namespace palvo::platform
