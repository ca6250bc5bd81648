// Objects kept in ascending order of an integer id: the interface, a bare probe, and the array that keeps
// them sorted (the table view's used cells and free queue).
#ifndef QUELLANE_ENGINE_GUI_CCSORTING_H
#define QUELLANE_ENGINE_GUI_CCSORTING_H

#include "engine/foundation/CCArray.h"

namespace stage2d {
namespace extension {

class CCSortableObject {
public:
    virtual ~CCSortableObject() = default;
    virtual void setObjectID(unsigned int objectID) = 0;
    virtual unsigned int getObjectID() = 0;
};

// A probe carrying an id, for searching.
class CCSortedObject : public CCObject, public CCSortableObject {
public:
    void setObjectID(unsigned int objectID) override { m_uObjectID = objectID; }
    unsigned int getObjectID() override { return m_uObjectID; }

private:
    unsigned int m_uObjectID = 0;
};

// Elements must be CCObjects that are CCSortableObjects.
class CCArrayForObjectSorting : public CCArray {
public:
    CCArrayForObjectSorting() : CCArray(1) {}

    void insertSortedObject(CCSortableObject* object);
    // Removes the element with the object's id, if there is one.
    void removeSortedObject(CCSortableObject* object);
    // Gives the element with the object's id a new id and moves it to its new place.
    void setObjectID_ofSortedObject(unsigned int tag, CCSortableObject* object);
    CCSortableObject* objectWithObjectID(unsigned int tag);
    // The position of the element with the object's id, or where it would go; CC_INVALID_INDEX for null.
    unsigned int indexOfSortedObject(CCSortableObject* object);
};

}  // namespace extension
}  // namespace stage2d

#endif
