// Gyro motion processing: automatic gyro calibration (stillness and sensor-fusion methods),
// a gravity estimate and an orientation, per controller with a gyroscope and accelerometer.
// Rates in degrees per second, accelerations in g, times in seconds. One thread per object.
#pragma once

namespace quorixinput {

// Keeps the calibration, gravity and orientation state of one motion sensor pair, fed one sample
// at a time. process_motion is the only public method that is not const; the inline getters hand
// out copies of private members, so before the first sample they give the initial values below.
// There is no lock, so samples and reads must share a thread.
struct MotionVec3 {
    float x = 0, y = 0, z = 0;
};

// The default is the identity rotation, so a new object reports an unrotated orientation.
struct MotionQuat {
    float w = 1, x = 0, y = 0, z = 0;
};

// MotionFusion has no public way to replace its settings, so these defaults are what each new
// object starts with.
struct MotionSettings {
    int min_stillness_samples = 10;
    float min_stillness_collection_time = 0.5f;
    float min_stillness_correction_time = 2.0f;
    float max_stillness_error = 2.0f;
    float stillness_sample_deterioration_rate = 0.2f;
    float stillness_error_climb_rate = 0.1f;
    float stillness_error_drop_on_recalibrate = 0.1f;
    float stillness_calibration_ease_in_time = 3.0f;
    float stillness_calibration_half_time = 0.1f;
    float stillness_confidence_rate = 1.0f;
    float stillness_gyro_delta = -1.0f;  // negative: adaptive
    float stillness_accel_delta = -1.0f; // negative: adaptive
    float sensor_fusion_smoothing_strength = 2.0f;
    float sensor_fusion_angular_acceleration_threshold = 20.0f;
    float sensor_fusion_calibration_ease_in_time = 3.0f;
    float sensor_fusion_calibration_half_time = 0.1f;
    float sensor_fusion_confidence_rate = 1.0f;
    float gravity_correction_shakiness_max = 0.4f;
    float gravity_correction_shakiness_min = 0.01f;
    float gravity_correction_still_speed = 1.0f;
    float gravity_correction_shaky_speed = 0.1f;
    float gravity_correction_gyro_factor = 0.1f;
    float gravity_correction_gyro_min = 0.05f;
    float gravity_correction_gyro_max = 0.25f;
    float gravity_correction_min_speed = 0.01f;
};

class MotionFusion {
public:
    // One sample: raw gyro (deg/s), accelerometer (g), its duration in seconds.
    void process_motion(float gx, float gy, float gz, float ax, float ay, float az, float dt);

    MotionVec3 calibrated_gyro() const { return gyro_; }
    MotionVec3 accelerometer() const { return accel_; }
    MotionVec3 gravity() const { return gravity_; }
    MotionVec3 linear_acceleration() const { return linear_accel_; }
    MotionQuat orientation() const { return orientation_; }
    MotionVec3 calibration_offset() const; // the current gyro offset
    float confidence() const { return confidence_; }
    float stillness_error() const { return stillness_error_; }
    MotionVec3 min_gyro_delta() const { return min_delta_gyro_; }
    MotionVec3 min_accel_delta() const { return min_delta_accel_; }
    int calibration_count() const { return calibration_count_; }
    bool recalibrated() const { return recalibrated_; }
    float sensor_fusion_repeat_time() const { return sf_repeat_time_; }

private:
    // The steps take their vectors by value and return nothing, so whatever they work out can
    // reach the other steps only through the members.
    void stillness_step(MotionVec3 g, MotionVec3 a, float dt, bool fusion_also);
    void sensor_fusion_step(MotionVec3 g, MotionVec3 a, float dt);
    void orientation_update(MotionVec3 c, MotionVec3 a, float gravity_length, float dt);
    void window_add(MotionVec3 g, MotionVec3 a, float dt);
    void clear_window();
    void clear_sensor_fusion();
    void set_calibration(MotionVec3 offset, float accel_magnitude);

    MotionSettings settings_;
    MotionVec3 gyro_, accel_;
    MotionQuat orientation_;
    MotionVec3 linear_accel_, gravity_, smooth_accel_;
    float shakiness_ = 0;
    float smoothing_half_time_ = 0.25f;

    // No member holds the offset itself, only sums and a count. The count starts at 0, so an
    // average needs a check for zero before dividing.
    MotionVec3 calib_gyro_sum_;
    float calib_accel_sum_ = 0;
    int calibration_count_ = 0;

    // Stillness window.
    MotionVec3 win_gyro_min_, win_gyro_max_, win_gyro_mean_;
    // Zero is not a neutral start for a minimum or maximum: merging readings of 0.9 and 1.1 into
    // zeros gives a span of 1.1 instead of 0.2, so the first sample has to replace them.
    MotionVec3 win_accel_min_, win_accel_max_, win_accel_mean_;
    MotionVec3 win_first_accel_;
    int win_count_ = 0;
    float win_time_ = 0;

    // Sensor-fusion state.
    float sf_repeat_time_ = 0;
    MotionVec3 sf_smooth_gyro_, sf_rotation_rate_, sf_prev_smooth_accel_, sf_prev_raw_accel_;

    float confidence_ = 0;
    // Unlike the other vectors these two start above zero, since a minimum that began at zero
    // could not come down to a measured value.
    MotionVec3 min_delta_gyro_{1, 1, 1};
    MotionVec3 min_delta_accel_{0.25f, 0.25f, 0.25f};
    float stillness_error_ = 1.0f;
    float sensor_fusion_time_ = 0;
    float stillness_time_ = 0;
    bool recalibrated_ = false;

    // The default 3 is 1 + 2, both methods on; 2 would leave sensor fusion alone.
    int calibration_mode_ = 3; // bit 0 stillness, bit 1 sensor fusion
    bool manual_calibration_ = false;
};

} // namespace quorixinput
