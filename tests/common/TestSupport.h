#pragma once

// Test surroundings that need neither Qt nor a store: a temporary home with
// the XDG folders pointed into it, whole-file reads and writes, and the
// checked-in fixtures.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

namespace testsupport {

namespace fs = std::filesystem;

// Points XDG_DATA_HOME and XDG_STATE_HOME at the given folders, so nothing a
// test does reaches the real home.
inline void pointXdgAt(const fs::path& data, const fs::path& state)
{
    ::setenv("XDG_DATA_HOME", data.c_str(), 1);
    ::setenv("XDG_STATE_HOME", state.c_str(), 1);
}

// A new temporary folder whose data/ and state/ the XDG variables point at;
// removed with everything in it (even after a test took its rights away).
class TempHome {
public:
    explicit TempHome(const std::string& prefix = "qvtest")
    {
        std::string templ = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (::mkdtemp(templ.data()) == nullptr)
            return;
        root_ = templ;
        pointXdgAt(data(), state());
    }
    ~TempHome()
    {
        if (root_.empty())
            return;
        std::error_code ec;
        fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(root_, ec);
    }
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    bool ok() const { return !root_.empty(); }
    const fs::path& root() const { return root_; }
    fs::path data() const { return root_ / "data"; }
    fs::path state() const { return root_ / "state"; }
    fs::path storeFile() const { return data() / "Quorvane" / "default.store"; }

private:
    fs::path root_;
};

inline std::string readFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void writeFile(const fs::path& p, const std::string& bytes)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

// The repository root the test runner names, for the fixtures below tests/.
inline fs::path sourceDir()
{
    const char* src = std::getenv("QUORVANE_SOURCE_DIR");
    return fs::path(src ? src : ".");
}

} // namespace testsupport
