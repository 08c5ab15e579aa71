// Element kinds with content of their own: text nodes, line breaks, images and SVG pictures.
#pragma once

#include "trellis/element.h"
#include "trellis/types.h"

namespace trellis {

// A run of text inside an element; made by markup. Its style is its parent's inherited style.
class ElementText : public Element {
public:
    ElementText() : Element("#text") {}
    bool IsTextNode() const override { return true; }
    const std::string& GetText() const { return text_; }
    void SetText(std::string text);
    // The pieces of this text, one per line it spans, after the last layout.
    const std::vector<TextFragment>& GetFragments() const { return fragments_; }

private:
    friend class LayoutEngine;
    friend class Painter;
    void OnRender(Painter& painter) override;
    std::string text_;
    std::vector<TextFragment> fragments_;
};

// <img src="...">: the source is handed to the render interface's texture loading (relative file
// paths joined to the document's base path). Sized by the texture unless width or height are set.
class ElementImage : public Element {
public:
    explicit ElementImage(std::string tag = "img") : Element(std::move(tag)) {}
    ~ElementImage() override;

protected:
    void OnAttributeChange(const std::vector<std::string>& changed) override;
    bool GetIntrinsicDimensions(Vector2f& dimensions) override;
    void OnRender(Painter& painter) override;

private:
    bool load();
    void release();
    TextureHandle texture_ = 0;
    Vector2i texture_size_;
    bool loaded_ = false;
    bool failed_ = false;
};

// <svg src="file.svg">: rasterised at its laid-out size, tinted by image-color.
class ElementSvg : public Element {
public:
    explicit ElementSvg(std::string tag = "svg") : Element(std::move(tag)) {}
    ~ElementSvg() override;

protected:
    void OnAttributeChange(const std::vector<std::string>& changed) override;
    bool GetIntrinsicDimensions(Vector2f& dimensions) override;
    void OnRender(Painter& painter) override;

private:
    bool load_document();
    void release_texture();
    std::string svg_data_; // file contents
    Vector2f intrinsic_;   // from the document
    bool document_loaded_ = false;
    bool failed_ = false;
    TextureHandle texture_ = 0;
    Vector2i texture_size_;
};

} // namespace trellis
