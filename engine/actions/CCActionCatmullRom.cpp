#include "engine/actions/CCActionCatmullRom.h"

#include <algorithm>

#include "engine/foundation/CreateInitialised.h"

namespace stage2d {

CCPointArray::~CCPointArray() {
    freePoints();
}

void CCPointArray::freePoints() {
    if (!m_pControlPoints) return;
    for (CCPoint* point : *m_pControlPoints) delete point;
    delete m_pControlPoints;
    m_pControlPoints = nullptr;
}

CCPointArray* CCPointArray::create(unsigned int capacity) {
    return createInitialised<CCPointArray>([&](CCPointArray* array) { return array->initWithCapacity(capacity); });
}

bool CCPointArray::initWithCapacity(unsigned int) {
    freePoints();
    m_pControlPoints = new std::vector<CCPoint*>();
    return true;
}

void CCPointArray::addControlPoint(CCPoint point) {
    m_pControlPoints->push_back(new CCPoint(point));
}

void CCPointArray::insertControlPoint(CCPoint& point, unsigned int index) {
    m_pControlPoints->insert(m_pControlPoints->begin() + index, new CCPoint(point));
}

void CCPointArray::replaceControlPoint(CCPoint& point, unsigned int index) {
    CCPoint* stored = m_pControlPoints->at(index);
    stored->x = point.x;
    stored->y = point.y;
}

void CCPointArray::removeControlPointAtIndex(unsigned int index) {
    CCPoint* removed = m_pControlPoints->at(index);
    m_pControlPoints->erase(m_pControlPoints->begin() + index);
    delete removed;
}

CCPoint CCPointArray::getControlPointAtIndex(unsigned int index) const {
    const unsigned int last = count() - 1;
    return *(*m_pControlPoints)[std::min(index, last)];
}

unsigned int CCPointArray::count() const {
    return m_pControlPoints ? static_cast<unsigned int>(m_pControlPoints->size()) : 0u;
}

void CCPointArray::setControlPoints(std::vector<CCPoint*>* controlPoints) {
    if (controlPoints == m_pControlPoints) return;
    freePoints();
    m_pControlPoints = controlPoints;
}

CCPointArray* CCPointArray::reverse() const {
    CCPointArray* reversed = CCPointArray::create(0);
    for (auto it = m_pControlPoints->rbegin(); it != m_pControlPoints->rend(); ++it) {
        reversed->addControlPoint(**it);
    }
    return reversed;
}

void CCPointArray::reverseInline() {
    const std::size_t n = m_pControlPoints->size();
    for (std::size_t i = 0; i < n / 2; ++i) std::swap((*m_pControlPoints)[i], (*m_pControlPoints)[n - 1 - i]);
}

CCObject* CCPointArray::copyWithZone(CCZone*) {
    auto* points = new std::vector<CCPoint*>();
    points->reserve(count());
    for (CCPoint* point : *m_pControlPoints) points->push_back(new CCPoint(*point));
    CCPointArray* copy = new CCPointArray();
    copy->initWithCapacity(10);
    copy->setControlPoints(points);
    return copy;
}

CCPoint ccCardinalSplineAt(CCPoint& p0, CCPoint& p1, CCPoint& p2, CCPoint& p3, float tension, float t) {
    const float t2 = t * t;
    const float t3 = t2 * t;
    const float s = (1 - tension) / 2;
    const float b1 = s * ((-t3 + (2 * t2)) - t);
    const float b2 = s * (-t3 + t2) + (2 * t3 - 3 * t2 + 1);
    const float b3 = s * (t3 - 2 * t2 + t) + (-2 * t3 + 3 * t2);
    const float b4 = s * (t3 - t2);
    const float x = p0.x * b1 + p1.x * b2 + p2.x * b3 + p3.x * b4;
    const float y = p0.y * b1 + p1.y * b2 + p2.y * b3 + p3.y * b4;
    return CCPoint(x, y);
}

}  // namespace stage2d
