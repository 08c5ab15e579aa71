// One GUI frame of an inspector, as the game editor opens and closes it.
#pragma once

namespace Prism {

// Inspector implements it over its back ends; headless tests over a bare GUI context.
class EditorFrame {
public:
    virtual ~EditorFrame() = default;
    virtual void newFrame() = 0;
    virtual void endFrame() = 0;
};

} // namespace Prism
