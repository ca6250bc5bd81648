/*
 * Keeps four floats per brush name in one table shared by the whole process. The public lookups
 * and updates take mutex_ and then find the entry through indexOf, a linear search by exact name.
 */
#include "editor/BrushConfig.h"

#include <cstring>

BrushConfig* BrushConfig::sharedBrushConfig() {
    static BrushConfig table;
    return &table;
}

// Takes no lock itself, so callers must already hold mutex_.
int BrushConfig::indexOf(const char* name) const {
    if (!name) return -1;
    for (size_t i = 0; i < params_.size(); ++i) {
        if (std::strcmp(params_[i].name, name) == 0) return static_cast<int>(i);
    }
    return -1;
}

int BrushConfig::isBrushInVector(const char* name) {
    std::lock_guard<std::mutex> lock(mutex_);
    return indexOf(name);
}

bool BrushConfig::doesHaveRecord(const char* name) { return isBrushInVector(name) != -1; }

void BrushConfig::recordBrushParam(const char* name, float first, float second, float third, float fourth) {
    // The length must leave room for the terminator, which makes the strcpy below fit.
    if (!name || std::strlen(name) >= sizeof(BRUSH_PARAM::name)) return;
    std::lock_guard<std::mutex> lock(mutex_);
    // The first record for a name wins; later changes go through modifyBrushParam.
    if (indexOf(name) != -1) return;
    BRUSH_PARAM param{};
    std::strcpy(param.name, name);
    param.first = first;
    param.second = second;
    param.third = third;
    param.fourth = fourth;
    params_.push_back(param);
}

void BrushConfig::readBrushParam(const char* name, float* first, float* second, float* third, float* fourth) {
    std::lock_guard<std::mutex> lock(mutex_);
    const int i = indexOf(name);
    // For an unknown name the outputs keep the caller's values.
    if (i < 0) return;
    const BRUSH_PARAM& p = params_[static_cast<size_t>(i)];
    if (first) *first = p.first;
    if (second) *second = p.second;
    if (third) *third = p.third;
    if (fourth) *fourth = p.fourth;
}

void BrushConfig::modifyBrushParam(const char* name, int property, float value) {
    std::lock_guard<std::mutex> lock(mutex_);
    const int i = indexOf(name);
    if (i < 0) return;
    BRUSH_PARAM& p = params_[static_cast<size_t>(i)];
    // Property numbers do not follow field order: 0 sets second, for example. Other numbers change
    // nothing.
    switch (property) {
        case 3: p.first = value; break;
        case 0: p.second = value; break;
        case 5: p.third = value; break;
        case 4: p.fourth = value; break;
        default: break;
    }
}
