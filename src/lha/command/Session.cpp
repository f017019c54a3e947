/*
 * Owns the helper objects a session keeps across calls and forwards requests to them; three exist
 * from construction on, while the deferral object is made on demand under `runMutex_`.
 */
#include "lha/Session.h"

#include "lha/archive/AddPrefetch.h"
#include "lha/archive/DeferredDurability.h"
#include "lha/archive/KeptArchives.h"
#include "lha/command/KeptNames.h"

namespace kiri::lha {

Session::Session()
    : kept_(std::make_unique<KeptArchives>()), names_(std::make_unique<KeptNames>()),
      prefetch_(std::make_unique<AddPrefetch>()) {
}

// What a deferred change holds is committed first (declared last), then the
// prefetcher's workers stop, before the rest goes.
Session::~Session() = default;

void Session::deferDurability() {
    std::lock_guard lock(runMutex_);
    if (!deferred_) {
        deferred_ = std::make_unique<DeferredDurability>();
    }
}

// Ends the deferral begun by deferDurability() and returns the text finish() gives, or an empty
// string when nothing was deferred. The object is dropped even after a failure, so a repeated call
// returns empty.
std::string Session::makeDurable() {
    std::lock_guard lock(runMutex_);
    if (!deferred_) {
        return {};
    }
    std::string failure = deferred_->finish();
    deferred_.reset();
    return failure;
}

void Session::prefetchAdditions(std::vector<std::filesystem::path> files, std::string method) {
    prefetch_->start(std::move(files), std::move(method));
}

void Session::endPrefetchedAdditions() {
    prefetch_->stop();
}

std::uint64_t Session::archiveIndexLoads() const {
    return names_->loads();
}

void Session::forgetKeptArchives() {
    kept_->forget();
    names_->forget();
}

} // namespace kiri::lha
