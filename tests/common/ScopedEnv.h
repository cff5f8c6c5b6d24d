#pragma once
// Sets (or, with no value, unsets) an environment variable for one test and
// puts the old value back.
#include <array>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>

class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name_.c_str()))
            old_ = old;
        if (value)
            setenv(name_.c_str(), value->c_str(), 1);
        else
            unsetenv(name_.c_str());
    }
    ~ScopedEnv() {
        if (old_)
            setenv(name_.c_str(), old_->c_str(), 1);
        else
            unsetenv(name_.c_str());
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

// DORVIK_COM1 to DORVIK_COM4 for one test, whatever the environment the tests
// run in maps: the ports given are set to their device (an empty one
// included), every other one is unset. The old values come back afterwards.
class ScopedComPorts {
public:
    explicit ScopedComPorts(const std::map<int, std::string>& devices = {}) {
        for (int n = 1; n <= 4; ++n) {
            const auto device = devices.find(n);
            vars_[n - 1].emplace(("DORVIK_COM" + std::to_string(n)).c_str(),
                                 device == devices.end() ? std::nullopt
                                                         : std::optional(device->second));
        }
    }

private:
    std::array<std::optional<ScopedEnv>, 4> vars_;
};
