// The persistent integer settings store. Set changes the value at once for later gets; Save
// makes every set so far durable. A few settings are text (an address): they live in the same
// store under keys of their own, with the same set-then-save rule.
#pragma once

#include <string>

namespace studio {

class PrefsStore {
public:
    virtual ~PrefsStore() = default;
    virtual int GetInt(const std::string& key, int defaultValue) = 0;
    virtual void SetInt(const std::string& key, int value) = 0;
    virtual std::string GetString(const std::string& key, const std::string& defaultValue) = 0;
    virtual void SetString(const std::string& key, const std::string& value) = 0;
    virtual void Save() = 0;
};

} // namespace studio
