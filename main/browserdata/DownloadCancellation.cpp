#include "browserdata/DownloadCancellation.h"

#include <algorithm>

void DownloadCancellation::cancel()
{
    std::lock_guard guard(mutex_);
    cancelled_ = true;
    // Under the lock, so that no transfer leaves and frees its handle meanwhile.
    for (CURLM* multi : running_)
        curl_multi_wakeup(multi);
}

bool DownloadCancellation::isCancelled() const
{
    std::lock_guard guard(mutex_);
    return cancelled_;
}

bool DownloadCancellation::enter(CURLM* multi)
{
    std::lock_guard guard(mutex_);
    if (cancelled_)
        return false;
    running_.push_back(multi);
    return true;
}

void DownloadCancellation::leave(CURLM* multi)
{
    std::lock_guard guard(mutex_);
    std::erase(running_, multi);
}
