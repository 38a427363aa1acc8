#pragma once

#include <curl/curl.h>

#include <mutex>
#include <vector>

// Ends the site-icon transfers of a session: the ones running stop at once, and every later
// one ends before it begins. The program cancels at its end, so that no transfer holds
// back the threads it waits for.
class DownloadCancellation {
public:
    void cancel();
    bool isCancelled() const;

    // A transfer waiting on its multi handle, which cancel() wakes. False, and not kept,
    // once cancelled.
    bool enter(CURLM* multi);
    void leave(CURLM* multi);

private:
    mutable std::mutex mutex_;
    bool cancelled_ = false;
    std::vector<CURLM*> running_;
};
