/*
 * Keeps an array in ascending id order by finding each position with a linear scan. Insertion,
 * removal, renumbering and lookup share indexOfSortedObject, whose result is either a match or an
 * insertion point, so callers other than insertion compare ids before using it.
 */
#include "engine/gui/CCSorting.h"

namespace stage2d {
namespace extension {

namespace {
CCSortableObject* sortableAt(CCArray* array, unsigned int index) {
    // The two base classes are unrelated, so crossing from one to the other needs a dynamic cast.
    return dynamic_cast<CCSortableObject*>(array->objectAtIndex(index));
}
}  // namespace

void CCArrayForObjectSorting::insertSortedObject(CCSortableObject* object) {
    insertObject(dynamic_cast<CCObject*>(object), indexOfSortedObject(object));
}

void CCArrayForObjectSorting::removeSortedObject(CCSortableObject* object) {
    if (count() == 0 || !object) return;
    const unsigned int idx = indexOfSortedObject(object);
    if (idx < count() && sortableAt(this, idx)->getObjectID() == object->getObjectID()) removeObjectAtIndex(idx);
}

void CCArrayForObjectSorting::setObjectID_ofSortedObject(unsigned int tag, CCSortableObject* object) {
    if (!object) return;
    const unsigned int idx = indexOfSortedObject(object);
    if (idx >= count()) return;
    CCSortableObject* found = sortableAt(this, idx);
    if (found->getObjectID() != object->getObjectID()) return;
    CCObject* held = dynamic_cast<CCObject*>(found);
    // Removal drops the array's reference, which may be the last one, so the element is held until
    // it is inserted again.
    held->retain();
    removeObjectAtIndex(idx);
    found->setObjectID(tag);
    insertSortedObject(found);
    held->release();
}

CCSortableObject* CCArrayForObjectSorting::objectWithObjectID(unsigned int tag) {
    if (count() == 0) return nullptr;
    // A temporary on the stack serves for the search and never enters the array.
    CCSortedObject probe;
    probe.setObjectID(tag);
    const unsigned int idx = indexOfSortedObject(&probe);
    if (idx >= count()) return nullptr;
    CCSortableObject* found = sortableAt(this, idx);
    return found->getObjectID() == tag ? found : nullptr;
}

unsigned int CCArrayForObjectSorting::indexOfSortedObject(CCSortableObject* object) {
    if (!object) return CC_INVALID_INDEX;
    const unsigned int id = object->getObjectID();
    unsigned int prev = 0;
    unsigned int idx = 0;
    for (; idx < count(); ++idx) {
        const unsigned int current = sortableAt(this, idx)->getObjectID();
        // With ids 2, 4 and 7, searching for 5 stops at index 2, since 5 lies between 4 and 7;
        // searching for 9 runs through and returns the count, 3.
        if (id == current || (id >= prev && id < current)) break;
        prev = current;
    }
    return idx;
}

}  // namespace extension
}  // namespace stage2d
