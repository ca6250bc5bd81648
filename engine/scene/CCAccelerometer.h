// The accelerometer: this desktop platform has none, so it accepts a delegate and an interval and never
// reports anything.
#ifndef QUELLANE_ENGINE_SCENE_CCACCELEROMETER_H
#define QUELLANE_ENGINE_SCENE_CCACCELEROMETER_H

namespace stage2d {

struct CCAcceleration {
    double x;
    double y;
    double z;
    double timestamp;
};

class CCAccelerometerDelegate {
public:
    virtual void didAccelerate(CCAcceleration*) {}

protected:
    ~CCAccelerometerDelegate() = default;
};

class CCAccelerometer {
public:
    void setDelegate(CCAccelerometerDelegate*) {}
    void setAccelerometerInterval(float) {}
};

}  // namespace stage2d

#endif
