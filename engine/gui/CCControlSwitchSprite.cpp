/*
 * Composes the switch's picture and draws it through a mask with its own shader. Each change of
 * the slider offset is clamped, then needsLayout moves the parts and renders them into a new
 * texture, which replaces the sprite's own; draw combines that texture with the mask. The on and
 * off sprites and the labels are not children and appear only through this rendering, while the
 * thumb is a child. The sprites and the mask texture must be set before needsLayout runs.
 */
#include "engine/gui/CCControlSwitchSprite.h"

#include "engine/foundation/ccMacros.h"
#include "engine/gui/RetainedSlot.h"
#include "engine/gui/ccShaderEx_SwitchMask.h"
#include "engine/render/CCGLProgram.h"
#include "engine/render/CCLabelTTF.h"
#include "engine/render/CCRenderTexture.h"
#include "engine/render/CCTexture2D.h"
#include "engine/render/ccGLStateCache.h"
#include "engine/render/ccShaders.h"

namespace stage2d {
namespace extension {

CCControlSwitchSprite::CCControlSwitchSprite() = default;

// The safe form matters: the labels may be null, and all the members are when init fails early.
CCControlSwitchSprite::~CCControlSwitchSprite() {
    CC_SAFE_RELEASE(m_pOnSprite);
    CC_SAFE_RELEASE(m_pOffSprite);
    CC_SAFE_RELEASE(m_ThumbSprite);
    CC_SAFE_RELEASE(m_pOnLabel);
    CC_SAFE_RELEASE(m_pOffLabel);
    CC_SAFE_RELEASE(m_pMaskTexture);
}

bool CCControlSwitchSprite::initWithMaskSprite(CCSprite* maskSprite, CCSprite* onSprite, CCSprite* offSprite,
                                               CCSprite* thumbSprite, CCLabelTTF* onLabel, CCLabelTTF* offLabel) {
    if (!maskSprite || !onSprite || !offSprite || !thumbSprite || !maskSprite->getTexture()) return false;
    if (!CCSprite::initWithTexture(maskSprite->getTexture())) return false;
    m_fOnPosition = 0.0f;
    // Puts the thumb's left edge at the strip's left edge when off. With an on width of 80 and a
    // thumb width of 30 this is -80 + 15 = -65; needsLayout then centres the thumb at 80 - 65 =
    // 15.
    m_fOffPosition = -onSprite->getContentSize().width + thumbSprite->getContentSize().width / 2;
    m_fSliderXPosition = m_fOnPosition;
    setOnSprite(onSprite);
    setOffSprite(offSprite);
    setThumbSprite(thumbSprite);
    setOnLabel(onLabel);
    setOffLabel(offLabel);
    addChild(m_ThumbSprite);
    // Kept apart from the sprite's own texture, which needsLayout replaces with the rendered
    // strip.
    setMaskTexture(maskSprite->getTexture());

    auto* program = new CCGLProgram();
    const bool built = program->initWithVertexShaderByteArray(ccPositionTextureColor_vert, ccExSwitchMask_frag);
    if (built) {
        // Attribute locations take effect at link time, so they are bound between compiling and
        // linking.
        program->addAttribute(kCCAttributeNamePosition, kCCVertexAttrib_Position);
        program->addAttribute(kCCAttributeNameColor, kCCVertexAttrib_Color);
        program->addAttribute(kCCAttributeNameTexCoord, kCCVertexAttrib_TexCoords);
    }
    if (!built || !program->link()) {
        program->release();
        return false;
    }
    program->updateUniforms();
    // Asked for after linking, when locations exist. A uniform that is not found gives -1, which
    // draw casts back and glUniform1i ignores.
    m_uTextureLocation = static_cast<GLuint>(glGetUniformLocation(program->getProgram(), "u_texture"));
    m_uMaskLocation = static_cast<GLuint>(glGetUniformLocation(program->getProgram(), "u_mask"));
    setShaderProgram(program);
    // Gives up the creation reference; from here the program lives by the one setShaderProgram
    // takes.
    program->release();

    // The mask alone sets the size, however wide the on and off sprites are. CCControlSwitch
    // copies this size for itself.
    setContentSize(m_pMaskTexture->getContentSize());
    needsLayout();
    return true;
}

// Each step goes through the clamp and a full rendering, the same path as a drag.
void CCControlSwitchSprite::updateTweenAction(float value, const char*) { setSliderXPosition(value); }

void CCControlSwitchSprite::draw() {
    ccGLEnable(m_eGLServerState);
    CCGLProgram* program = getShaderProgram();
    program->use();
    program->setUniformsForBuiltins();
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_PosColorTex);
    ccGLBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    // The strip goes to texture unit 0 and the mask to unit 1; each sampler uniform gets the unit
    // number, not the texture name.
    ccGLBindTexture2DN(0, getTexture()->getName());
    glUniform1i(static_cast<GLint>(m_uTextureLocation), 0);
    ccGLBindTexture2DN(1, m_pMaskTexture->getName());
    glUniform1i(static_cast<GLint>(m_uMaskLocation), 1);

    drawQuad();
    // Binding the mask can leave unit 1 active, and later texture calls would then act on the
    // wrong unit.
    glActiveTexture(GL_TEXTURE0);
}

void CCControlSwitchSprite::needsLayout() {
    const CCSize on = m_pOnSprite->getContentSize();
    const CCSize off = m_pOffSprite->getContentSize();
    const CCSize thumb = m_ThumbSprite->getContentSize();
    const CCSize mask = m_pMaskTexture->getContentSize();
    // Positions are centres. With on and off widths of 80 and the slider at -65, the on centre is
    // 40 - 65 = -25, the off centre 80 + 40 - 65 = 55, and the thumb sits on the seam at 15.
    m_pOnSprite->setPosition(CCPoint(on.width / 2 + m_fSliderXPosition, on.height / 2));
    m_pOffSprite->setPosition(CCPoint(on.width + off.width / 2 + m_fSliderXPosition, off.height / 2));
    m_ThumbSprite->setPosition(CCPoint(on.width + m_fSliderXPosition, mask.height / 2));
    // The thumb covers part of both sides at the seam, so each label shifts a sixth of the thumb's
    // width away from it: 5 for a thumb of 30.
    if (m_pOnLabel) m_pOnLabel->setPosition(CCPoint(m_pOnSprite->getPosition().x - thumb.width / 6, on.height / 2));
    if (m_pOffLabel) {
        m_pOffLabel->setPosition(CCPoint(m_pOffSprite->getPosition().x + thumb.width / 6, off.height / 2));
    }

    CCRenderTexture* rt = CCRenderTexture::create(static_cast<int>(mask.width), static_cast<int>(mask.height));
    // The previous texture stays in use, though the parts and the thumb have already moved.
    if (!rt) return;
    rt->begin();
    // Drawn in this order so that the labels lie over the images. Whatever falls outside the
    // mask-sized texture is cut off.
    m_pOnSprite->visit();
    m_pOffSprite->visit();
    if (m_pOnLabel) m_pOnLabel->visit();
    if (m_pOffLabel) m_pOffLabel->visit();
    rt->end();
    setTexture(rt->getSprite()->getTexture());
    // A rendered texture has its first row at the bottom, the reverse of a loaded image, so it
    // would show upside down.
    setFlipY(true);
}

void CCControlSwitchSprite::setSliderXPosition(float sliderXPosition) {
    // With ends at -65 and 0, a drag to -100 stops at -65 and one to 20 stops at 0. This relies on
    // the off position not being above the on position.
    if (sliderXPosition <= m_fOffPosition) {
        sliderXPosition = m_fOffPosition;
    } else if (sliderXPosition >= m_fOnPosition) {
        sliderXPosition = m_fOnPosition;
    }
    m_fSliderXPosition = sliderXPosition;
    needsLayout();
}

// These setters only swap the retained reference. They neither lay out again nor add a child, so a
// part changed after init shows once needsLayout runs, and a new thumb must also be added as a
// child.
void CCControlSwitchSprite::setMaskTexture(CCTexture2D* texture) { assignRetained(m_pMaskTexture, texture); }
void CCControlSwitchSprite::setOnSprite(CCSprite* sprite) { assignRetained(m_pOnSprite, sprite); }
void CCControlSwitchSprite::setOffSprite(CCSprite* sprite) { assignRetained(m_pOffSprite, sprite); }
void CCControlSwitchSprite::setThumbSprite(CCSprite* sprite) { assignRetained(m_ThumbSprite, sprite); }
void CCControlSwitchSprite::setOnLabel(CCLabelTTF* label) { assignRetained(m_pOnLabel, label); }
void CCControlSwitchSprite::setOffLabel(CCLabelTTF* label) { assignRetained(m_pOffLabel, label); }

}  // namespace extension
}  // namespace stage2d
