#pragma once

#include <QString>

#include <memory>

namespace quendle::fennick {

// The logic engine's public class, through which the program drives tumour linkage and
// consolidation. It holds no state of its own: every instance works on the one engine of the
// process. Its members arrive with the linkage and consolidation runs.
class IFennick {
public:
    IFennick() = default;
    virtual ~IFennick() = default;

    // The engine library's version, "2.00.0089".
    static QString version();
};

// The factory the program calls once to create the engine's class.
std::unique_ptr<IFennick> createFennick();

} // namespace quendle::fennick
