// The persistent integer settings store. Set changes the value at once for later gets; Save
// makes every set so far durable.
#pragma once

#include <string>

namespace studio {

class PrefsStore {
public:
    virtual ~PrefsStore() = default;
    virtual int GetInt(const std::string& key, int defaultValue) = 0;
    virtual void SetInt(const std::string& key, int value) = 0;
    virtual void Save() = 0;
};

} // namespace studio
