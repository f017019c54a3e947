#include "lha/Session.h"

#include "lha/archive/AddPrefetch.h"
#include "lha/archive/KeptArchives.h"
#include "lha/command/KeptNames.h"

namespace kiri::lha {

Session::Session()
    : kept_(std::make_unique<KeptArchives>()), names_(std::make_unique<KeptNames>()),
      prefetch_(std::make_unique<AddPrefetch>()) {
}

// The prefetcher goes first (declared last): its workers stop before the rest.
Session::~Session() = default;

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
