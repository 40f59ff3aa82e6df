#pragma once
// Shared helpers of the engine tests: temporary metafiles and a scoped instance.

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <algorithm>
#include <string>
#include <unistd.h>

#include "edits_engine/frame/Trelka32.h"
#include "edits_engine/testkit/MetafileWriter.h"

namespace trelka::tests {

inline std::filesystem::path tempDir() {
    static std::filesystem::path dir = [] {
        auto d = std::filesystem::temp_directory_path() / ("trelka-tests-" + std::to_string(::getpid()));
        std::filesystem::create_directories(d);
        return d;
    }();
    return dir;
}

inline std::string writeTemp(const std::string& name, const testkit::Bytes& bytes) {
    auto path = tempDir() / name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f) {
        if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    return path.string();
}

// An instance opened through the exports, closed when it goes out of scope.
class OpenInstance {
public:
    explicit OpenInstance(const testkit::Bytes& image, const std::string& name = "sample.rmf") {
        path_ = writeTemp(name, image);
        rc_ = EEx_Init(&id_, path_.c_str(), version_, 0, nullptr);
    }
    ~OpenInstance() {
        if (id_ >= 0) EEx_Exit(id_);
    }
    int32_t id() const { return id_; }
    int32_t rc() const { return rc_; }
    const char* version() const { return version_; }

private:
    std::string path_;
    int32_t id_ = -1;
    int32_t rc_ = 0;
    char version_[8] = {};
};

}  // namespace trelka::tests
