#pragma once
// A URL opener for tests: records every link it is asked to open and answers as told.

#include "platform/url/url_opener.h"

#include <vector>

namespace vesk::test {

class RecordingUrlOpener final : public UrlOpener {
public:
    bool openUrl(const QUrl& url) override
    {
        opened.push_back(url);
        return answer;
    }

    std::vector<QUrl> opened;
    bool answer = true;
};

} // namespace vesk::test
