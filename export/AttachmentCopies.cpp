#include "export/AttachmentCopies.h"

#include "export/AttachmentLinks.h"
#include "export/Sha256.h"
#include "platform/DownloadedFolder.h"
#include "platform/Error.h"
#include "platform/FileCopy.h"
#include "platform/FileSystem.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace palvo {

namespace {

using Failure = platform::FileCopyResult::Failure;

constexpr const char* copiesFolder = "vedlegg";

// Copies asked for and not yet made, at most: beyond that the page's thread copies itself.
constexpr std::size_t queuedAtMost = 1024;

// The copying threads: a copy is mostly the file system's work on folders and files of their
// own, which two threads do side by side.
constexpr std::size_t copyingThreads = 2;

template <typename T>
void sortByCopy(std::vector<std::pair<std::size_t, T>>& made) {
    std::stable_sort(made.begin(), made.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
}

// The copy's path below vedlegg/ with the system's separator.
std::string withSeparator(std::string path) {
    for (char& c : path)
        if (c == '/')
            c = platform::pathSeparator;
    return path;
}

} // namespace

AttachmentCopies::AttachmentCopies(std::string dbPath, std::string exportFolder, bool withDigests,
                                   std::function<std::string(const std::string&)> nameKey)
    : dbPath_(std::move(dbPath)), exportFolder_(std::move(exportFolder)),
      withDigests_(withDigests) {
    // Names need keeping only where the system takes two spellings for one name.
    if (nameKey || platform::fileNameKey("A") != "A")
        names_.emplace(nameKey ? std::move(nameKey) : platform::fileNameKey);
}

AttachmentCopies::~AttachmentCopies() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
        jobs_.clear();
    }
    // A copy under way ends before its next piece, leaving nothing behind.
    stopCopy_.store(true);
    jobCame_.notify_all();
    for (std::thread& worker : workers_)
        worker.join();
}

CopyLink AttachmentCopies::linkFor(std::string_view serverId, std::string_view fileName) {
    // Both names are single path components: the only "/" is the one between them.
    const std::string path = names_ ? names_->pathFor(serverId, fileName)
                                    : std::string(serverId) + '/' + std::string(fileName);
    // A URL path whatever the system's separator; its first part has no colon, so a browser
    // never takes it for a scheme.
    std::string relative = std::string(copiesFolder) + '/' + path;
    CopyLink link{handoverLinkTarget(relative), copiesAsked_, std::move(relative)};
    if (withDigests_) {
        const auto [copy, first] = copyAt(path);
        link.copy = copy;
        if (!first)
            return link;
    }
    ++copiesAsked_;
    Job job{link.copy, platform::attachmentPath(dbPath_, serverId, fileName),
            exportFolder_ + platform::pathSeparator + copiesFolder + platform::pathSeparator +
                withSeparator(path)};
    {
        std::unique_lock lock(mutex_);
        while (jobs_.size() >= queuedAtMost)
            copyNext(lock);
        if (!failure_)
            jobs_.push_back(std::move(job));
    }
    jobCame_.notify_one();
    while (workers_.size() < copyingThreads)
        workers_.emplace_back(&AttachmentCopies::copyAll, this);
    return link;
}

std::pair<std::size_t, bool> AttachmentCopies::copyAt(const std::string& path) {
    Sha256 hash;
    hash.update(path);
    const std::array<unsigned char, 32> digest = hash.finish();
    std::pair<std::uint64_t, std::uint64_t> key;
    std::memcpy(&key.first, digest.data(), 8);
    std::memcpy(&key.second, digest.data() + 8, 8);
    const auto [at, first] = linked_.try_emplace(key, copiesAsked_);
    return {at->second, first};
}

void AttachmentCopies::finishPage() {
    std::unique_lock lock(mutex_);
    // The page's thread has nothing else to do until its copies are made: it makes some itself.
    while (!jobs_.empty())
        copyNext(lock);
    pageWaits_ = true;
    jobDone_.wait(lock, [this] { return copying_ == 0; });
    pageWaits_ = false;
    totals_.filesCopied += made_.filesCopied;
    totals_.bytesCopied += made_.bytesCopied;
    totals_.upToDate += made_.upToDate;
    totals_.failed += made_.failed;
    totals_.gone += made_.gone;
    made_ = CopyTotals{};
    // In the order asked for, whichever thread made them first.
    sortByCopy(digests_);
    sortByCopy(failedMeanwhile_);
    for (auto& [copy, digest] : digests_)
        digestByCopy_.emplace(copy, std::move(digest));
    digests_.clear();
    for (auto& [copy, failure] : failedMeanwhile_) {
        if (failure.failure != platform::FileCopyResult::Failure::gone)
            failures_.push_back(failure);
        failed_.emplace(copy, std::move(failure));
    }
    failedMeanwhile_.clear();
    if (failure_)
        throw Error(*failure_);
}

const std::string* AttachmentCopies::digestOf(std::size_t copy) const {
    const auto at = digestByCopy_.find(copy);
    return at == digestByCopy_.end() ? nullptr : &at->second;
}

const CopyFailure* AttachmentCopies::failureOf(std::size_t copy) const {
    const auto at = failed_.find(copy);
    return at == failed_.end() ? nullptr : &at->second;
}

// A copying thread: the jobs in the order asked for, until an error that ends the run or the
// end; the other threads take the next jobs meanwhile.
void AttachmentCopies::copyAll() {
    std::unique_lock lock(mutex_);
    for (;;) {
        jobCame_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        if (stopping_)
            return;
        copyNext(lock);
    }
}

// Makes the first copy in the queue, which must not be empty, with the lock let go meanwhile.
void AttachmentCopies::copyNext(std::unique_lock<std::mutex>& lock) {
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    ++copying_;
    lock.unlock();

    std::optional<std::string> failure;
    platform::FileCopyResult copy;
    std::string digest;
    try {
        copy = platform::copyFile(job.source, job.target, &stopCopy_);
        if (copy.failure == Failure::none && withDigests_)
            digest = sha256OfFile(job.target);
    } catch (const std::exception& error) {
        failure = error.what();
    }

    lock.lock();
    --copying_;
    if (failure) {
        // The first asked for, where more than one thread fails.
        if (!failure_ || job.copy < failedCopy_) {
            failure_ = std::move(failure);
            failedCopy_ = job.copy;
        }
        jobs_.clear();
    } else if (copy.failure == Failure::stopped) {
        return; // only while the copies are given up, when nothing waits for them
    } else if (copy.failure != Failure::none) {
        ++(copy.failure == Failure::gone ? made_.gone : made_.failed);
        failedMeanwhile_.emplace_back(
            job.copy,
            CopyFailure{std::move(job.source), std::move(job.target), copy.failure, copy.code});
    } else {
        if (copy.copied) {
            ++made_.filesCopied;
            made_.bytesCopied += copy.bytes;
        } else {
            ++made_.upToDate;
        }
        if (withDigests_)
            digests_.emplace_back(job.copy, std::move(digest));
    }
    // The page's thread may wait for its last copies.
    if (pageWaits_)
        jobDone_.notify_one();
}

} // namespace palvo
