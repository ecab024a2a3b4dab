// Environment variables set for the life of an object: the old values (or their absence)
// come back when it goes, in the reverse order of the changes.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class EnvGuard {
public:
    EnvGuard() = default;
    // Applies "NAME=value" assignments, or "NAME" to unset the variable.
    explicit EnvGuard(const std::vector<std::string> &assignments)
    {
        for (const auto &a : assignments) {
            size_t eq = a.find('=');
            set(a.substr(0, eq), eq == std::string::npos ? nullptr : a.substr(eq + 1).c_str());
        }
    }
    EnvGuard(const EnvGuard &) = delete;
    EnvGuard &operator=(const EnvGuard &) = delete;
    ~EnvGuard()
    {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second)
                setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                unsetenv(it->first.c_str());
        }
    }

    // Sets `name` to `value`, or unsets it when `value` is null.
    void set(const std::string &name, const char *value)
    {
        const char *old = std::getenv(name.c_str());
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        if (value)
            setenv(name.c_str(), value, 1);
        else
            unsetenv(name.c_str());
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};
