// The brush parameter table: for each brush chosen in this run, its radius, opacity, pressure and hardness
// as the user last left them. In memory only, for the life of the process.
#ifndef QUELLANE_EDITOR_BRUSHCONFIG_H
#define QUELLANE_EDITOR_BRUSHCONFIG_H

#include <mutex>
#include <vector>

struct BRUSH_PARAM {
    char name[64];  // NUL-terminated, at most 63 bytes
    float first;    // radius (property 3)
    float second;   // opacity (property 0)
    float third;    // pressure factor (property 5)
    float fourth;   // hardness (property 4)
};
static_assert(sizeof(BRUSH_PARAM) == 80, "a brush record is 80 bytes");

class BrushConfig {
public:
    static BrushConfig* sharedBrushConfig();

    // The index of the record named exactly name, or -1.
    int isBrushInVector(const char* name);
    bool doesHaveRecord(const char* name);
    // Appends a record for a name not yet in the table; an existing record stays. A name that does not fit
    // the record (64 bytes or more) is not recorded: cutting it could make two brushes share one record.
    void recordBrushParam(const char* name, float first, float second, float third, float fourth);
    // Unknown names leave the outputs untouched.
    void readBrushParam(const char* name, float* first, float* second, float* third, float* fourth);
    // Property 3 -> first, 0 -> second, 5 -> third, 4 -> fourth; other properties and unknown names change
    // nothing.
    void modifyBrushParam(const char* name, int property, float value);

private:
    BrushConfig() = default;
    int indexOf(const char* name) const;

    std::mutex mutex_;  // the bars and the drawing view share the table
    std::vector<BRUSH_PARAM> params_;
};

#endif
