// Gyro calibration by stillness and by sensor fusion, the gravity estimate and the
// orientation of one controller.
#include "quorixinput/motion.h"

#include <algorithm>
#include <cmath>

namespace quorixinput {
namespace {

// Turns one controller's gyro and accelerometer samples into a calibrated rotation rate, gravity,
// linear acceleration and orientation. For a sample that is not all zero, process_motion runs at
// most one calibration step, then orientation_update integrates the corrected rate and pulls
// gravity towards the accelerometer. Manual, stillness and fusion calibration share the sums from
// which the gyro offset is averaged. The two automatic steps also share confidence_, which
// lengthens the half time of their corrections as it grows. Rates are in degrees per unit of dt.
constexpr float pi = 3.14159265358979f;
constexpr float rad_to_deg = 180.0f / pi;

using V = MotionVec3;
using Q = MotionQuat;

V operator+(V a, V b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
V operator-(V a, V b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
V operator*(V a, float s) {
    return {a.x * s, a.y * s, a.z * s};
}
V operator/(V a, float s) {
    return {a.x / s, a.y / s, a.z / s};
}
bool operator==(V a, V b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}
float dot(V a, V b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
V cross(V a, V b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float length(V a) {
    return std::sqrt(dot(a, a));
}
bool is_zero(V a) {
    return a.x == 0 && a.y == 0 && a.z == 0;
}
// A zero vector is returned as it is, because dividing by its length would give NaN.
V normalized(V a) {
    const float l = length(a);
    return l > 0 ? a / l : a;
}
V vmin(V a, V b) {
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)};
}
V vmax(V a, V b) {
    return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
}
float& at(V& v, int i) {
    return i == 0 ? v.x : (i == 1 ? v.y : v.z);
}
float at(const V& v, int i) {
    return i == 0 ? v.x : (i == 1 ? v.y : v.z);
}

Q operator*(Q a, Q b) {
    return {a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z, a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
            a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x, a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w};
}
Q conjugate(Q q) {
    return {q.w, -q.x, -q.y, -q.z};
}
// q v q*.
V rotate(Q q, V v) {
    // The conjugate stands in for the inverse, which holds just for a unit quaternion.
    const Q r = q * Q{0, v.x, v.y, v.z} * conjugate(q);
    return {r.x, r.y, r.z};
}
Q normalized(Q q) {
    const float l = std::sqrt(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z);
    return l > 0 ? Q{q.w / l, q.x / l, q.y / l, q.z / l} : Q{};
}

// The angle between two unit vectors in degrees.
float angle_deg(V a, V b) {
    // Rounding can push the dot product of unit vectors slightly past 1, where acos returns NaN.
    return std::acos(std::clamp(dot(a, b), -1.0f, 1.0f)) * rad_to_deg;
}

// a x b scaled to length angle(a, b) / time; zero when the cross product is zero.
V rotation_rate(V a, V b, float time) {
    const V c = cross(a, b);
    // Parallel vectors leave no usable axis, and a time of 0 would divide by zero.
    if (is_zero(c) || time <= 0) {
        return {};
    }
    // A 90 degree turn over a time of 0.5 gives a vector of length 180 along the rotation axis.
    return normalized(c) * (angle_deg(a, b) / time);
}

} // namespace

MotionVec3 MotionFusion::calibration_offset() const {
    return calibration_count_ >= 1 ? calib_gyro_sum_ / static_cast<float>(calibration_count_) : V{};
}

// A count of 1 makes the stored sum equal to the average, so the offset is used exactly. Manual
// calibration started later counts it as one earlier sample.
void MotionFusion::set_calibration(MotionVec3 offset, float accel_magnitude) {
    calib_gyro_sum_ = offset;
    calib_accel_sum_ = accel_magnitude;
    calibration_count_ = 1;
    recalibrated_ = true;
}

// The minima, maxima and means keep old values; window_add replaces them when it finds a count of
// 0.
void MotionFusion::clear_window() {
    win_count_ = 0;
    win_time_ = 0;
}

// Zeroing the previous raw acceleration makes sensor_fusion_step treat its next sample as a
// starting point.
void MotionFusion::clear_sensor_fusion() {
    sf_repeat_time_ = 0;
    sensor_fusion_time_ = 0;
    sf_smooth_gyro_ = {};
    sf_rotation_rate_ = {};
    sf_prev_smooth_accel_ = {};
    sf_prev_raw_accel_ = {};
}

void MotionFusion::window_add(MotionVec3 g, MotionVec3 a, float dt) {
    // The first sample seeds the extremes; starting them at zero would stretch the range to
    // include 0.
    if (win_count_ == 0) {
        win_gyro_min_ = win_gyro_max_ = win_gyro_mean_ = g;
        win_accel_min_ = win_accel_max_ = win_accel_mean_ = a;
        win_first_accel_ = a;
        win_count_ = 1;
    } else {
        win_gyro_min_ = vmin(win_gyro_min_, g);
        win_gyro_max_ = vmax(win_gyro_max_, g);
        win_accel_min_ = vmin(win_accel_min_, a);
        win_accel_max_ = vmax(win_accel_max_, a);
        ++win_count_;
        const float n = static_cast<float>(win_count_);
        // Incremental mean, so no samples are stored: a mean of 2 over three samples followed by a
        // 6 becomes 2 + 4 / 4 = 3.
        win_gyro_mean_ = win_gyro_mean_ + (g - win_gyro_mean_) / n;
        win_accel_mean_ = win_accel_mean_ + (a - win_accel_mean_) / n;
    }
    win_time_ += dt;
}

void MotionFusion::process_motion(float gx, float gy, float gz, float ax, float ay, float az, float dt) {
    const V g{gx, gy, gz};
    const V a{ax, ay, az};
    // An all-zero sample leaves the whole state alone, including the recalibrated_ flag of the
    // previous one.
    if (is_zero(g) && is_zero(a)) {
        return;
    }
    recalibrated_ = false;
    // Manual calibration takes precedence over both automatic modes. Clearing their state keeps
    // samples gathered before it from being mixed with later ones.
    if (manual_calibration_) {
        calib_gyro_sum_ = calib_gyro_sum_ + g;
        calib_accel_sum_ += length(a);
        ++calibration_count_;
        clear_window();
        clear_sensor_fusion();
    } else if (calibration_mode_ & 1) {
        // With both mode bits set, stillness does the calibrating and fusion merely corrects its
        // target.
        stillness_step(g, a, dt, (calibration_mode_ & 2) != 0);
        clear_sensor_fusion();
    } else if (calibration_mode_ & 2) {
        clear_window();
        sensor_fusion_step(g, a, dt);
    } else {
        clear_sensor_fusion();
    }

    // Read after the calibration step, so this sample already benefits from its own correction.
    // Until there is a calibration, gravity is taken to have length 1.
    V offset{};
    float gravity_length = 1.0f;
    if (calibration_count_ >= 1) {
        const float n = static_cast<float>(calibration_count_);
        offset = calib_gyro_sum_ / n;
        gravity_length = calib_accel_sum_ / n;
    }
    const V c = g - offset;
    orientation_update(c, a, gravity_length, dt);
    gyro_ = c;
    accel_ = a;
}

void MotionFusion::stillness_step(MotionVec3 g, MotionVec3 a, float dt, bool fusion_also) {
    const MotionSettings& s = settings_;
    // Low confidence shortens the half time, so early corrections are quick; at zero confidence
    // the target is adopted at once.
    const float h = s.stillness_calibration_half_time * confidence_;
    const float deterioration = s.stillness_sample_deterioration_rate * dt;
    window_add(g, a, dt);

    // A non-negative setting fixes the noise limit per sample. A negative one makes it adaptive:
    // it loosens here while confidence is below 1 and tightens below to the smallest range seen.
    if (s.stillness_gyro_delta >= 0) {
        min_delta_gyro_ = {s.stillness_gyro_delta, s.stillness_gyro_delta, s.stillness_gyro_delta};
    } else if (confidence_ < 1) {
        min_delta_gyro_ = min_delta_gyro_ + V{deterioration, deterioration, deterioration};
    }
    if (s.stillness_accel_delta >= 0) {
        min_delta_accel_ = {s.stillness_accel_delta, s.stillness_accel_delta, s.stillness_accel_delta};
    } else if (confidence_ < 1) {
        min_delta_accel_ = min_delta_accel_ + V{deterioration, deterioration, deterioration};
    }

    const float climb = s.stillness_error_climb_rate * dt;
    // The error multiplies the noise limits, so the test grows more tolerant, up to a cap, the
    // longer no stillness is found.
    const auto raise_error = [&] { stillness_error_ = std::min(s.max_stillness_error, stillness_error_ + climb); };

    // The range of a few samples looks small even in motion, so no verdict is given before both
    // minimums are met.
    if (win_count_ < s.min_stillness_samples || win_time_ < s.min_stillness_collection_time) {
        raise_error();
        return;
    }
    const V gyro_range = win_gyro_max_ - win_gyro_min_;
    const V accel_range = win_accel_max_ - win_accel_min_;
    min_delta_gyro_ = vmin(min_delta_gyro_, gyro_range);
    min_delta_accel_ = vmin(min_delta_accel_, accel_range);

    bool moving = false;
    for (int i = 0; i < 3; ++i) {
        // One axis of either sensor is enough: with a limit of 0.2 and an error of 1.5, a range
        // above 0.3 counts as movement.
        moving = moving || at(gyro_range, i) > at(min_delta_gyro_, i) * stillness_error_ ||
                 at(accel_range, i) > at(min_delta_accel_, i) * stillness_error_;
    }
    if (moving) {
        // Movement ending a still phase makes the test stricter again. The floor of 1 matters:
        // below it, a range that is itself the current minimum would exceed its own limit.
        if (stillness_time_ > 0) {
            stillness_error_ = std::max(1.0f, stillness_error_ - s.stillness_error_drop_on_recalibrate);
            stillness_time_ = 0;
        } else {
            raise_error();
        }
        clear_window();
        return;
    }
    // Still, but not for long enough. The window is kept so that it can go on growing, unlike
    // after movement.
    if (win_time_ < s.min_stillness_correction_time) {
        raise_error();
        return;
    }

    stillness_time_ = std::min(s.stillness_calibration_ease_in_time, stillness_time_ + dt);
    const float ease =
        s.stillness_calibration_ease_in_time > 0 ? -stillness_time_ / s.stillness_calibration_ease_in_time : -1.0f;
    // k is the share of the old offset that survives. With dt equal to h it is 0.5 after the full
    // ease-in, but about 0.71 halfway through, so corrections start gently.
    const float k = h <= 0 ? 0.0f : std::exp2(ease * dt / h);
    confidence_ = std::min(1.0f, confidence_ + dt * s.stillness_confidence_rate);

    V target = win_gyro_mean_;
    if (fusion_also) {
        const V current = normalized(a);
        // Gravity seen from the controller turns opposite to the controller itself, so the newer
        // direction goes first to get the controller's own rate.
        const V rho = rotation_rate(current, normalized(win_first_accel_), win_time_);
        for (int i = 0; i < 3; ++i) {
            // Subtracting the observed rotation keeps a slow real turn from being learned as gyro
            // bias. An axis close to gravity is skipped, since turning about it hardly changes the
            // accelerometer.
            if (std::fabs(at(current, i)) <= 0.7f) {
                at(target, i) -= at(rho, i);
            }
        }
    }
    const V offset = calibration_offset();
    // With an old offset of 1, a target of 3 and k = 0.5, the new offset is 2.
    set_calibration(target + (offset - target) * k, length(win_accel_mean_));
}

void MotionFusion::sensor_fusion_step(MotionVec3 g, MotionVec3 a, float dt) {
    const MotionSettings& s = settings_;
    if (dt <= 0) {
        return;
    }
    // Rates need two accelerations, so the first sample after a clear just becomes the reference.
    if ((is_zero(g) && is_zero(a)) || is_zero(sf_prev_raw_accel_)) {
        clear_sensor_fusion();
        sf_prev_raw_accel_ = a;
        sf_prev_smooth_accel_ = a;
        return;
    }
    // An unchanged acceleration is taken as a repeated reading and its time is saved up. Two
    // repeats of 0.004 and then a new value at 0.004 give t = 0.012, so the change is not divided
    // by too short a time.
    if (a == sf_prev_raw_accel_) {
        sf_repeat_time_ += dt;
        return;
    }
    const float t = dt + sf_repeat_time_;
    sf_repeat_time_ = 0;
    // The weight of the old value depends on elapsed time, so smoothing does not change with the
    // sample rate.
    const float smoothing = std::exp2(-s.sensor_fusion_smoothing_strength * t);

    const V old_gyro = sf_smooth_gyro_;
    const V new_gyro = g + (old_gyro - g) * smoothing;
    const float angular_acceleration = length(new_gyro - old_gyro) / t;

    const V old_accel = sf_prev_smooth_accel_;
    const V new_accel = a + (old_accel - a) * smoothing;
    const V n_old = normalized(old_accel);
    const V n_new = normalized(new_accel);
    sf_rotation_rate_ = rotation_rate(n_new, n_old, t);

    // A sudden change in rotation restarts the ease-in and leaves the calibration as it is.
    if (angular_acceleration > s.sensor_fusion_angular_acceleration_threshold) {
        sensor_fusion_time_ = 0;
    } else {
        sensor_fusion_time_ = std::min(s.sensor_fusion_calibration_ease_in_time, sensor_fusion_time_ + t);
        const float h = s.sensor_fusion_calibration_half_time * confidence_;
        const float ease = s.sensor_fusion_calibration_ease_in_time > 0
                               ? -sensor_fusion_time_ / s.sensor_fusion_calibration_ease_in_time
                               : -1.0f;
        const float k = h <= 0 ? 0.0f : std::exp2(ease * t / h);
        confidence_ = std::min(1.0f, confidence_ + t * s.sensor_fusion_confidence_rate);
        const V offset = calibration_offset();
        V next;
        for (int i = 0; i < 3; ++i) {
            const float target = at(new_gyro, i) - at(sf_rotation_rate_, i);
            const float blended = target + k * (at(offset, i) - target);
            const float magnitude = std::fabs(at(n_new, i));
            const float w = magnitude > 0.7f ? 1.0f : magnitude;
            // The closer an axis lies to gravity, the more of its old offset is kept, as the
            // accelerometer cannot see rotation about it. A magnitude of 0.3 keeps 30 percent;
            // above 0.7 the offset does not move.
            at(next, i) = blended + w * (at(offset, i) - blended);
        }
        set_calibration(next, length(new_accel));
    }
    // Stored on both branches, so a sample that was too abrupt for calibration still advances the
    // smoothed history.
    sf_smooth_gyro_ = new_gyro;
    sf_prev_smooth_accel_ = new_accel;
    sf_prev_raw_accel_ = a;
}

void MotionFusion::orientation_update(MotionVec3 c, MotionVec3 a, float gravity_length, float dt) {
    const MotionSettings& s = settings_;
    const float omega = length(c);
    // Quaternions take half the angle: 90 degrees per unit of dt for a dt of 1 gives pi / 4.
    const float half = omega * pi / 180.0f * dt * 0.5f;
    const V axis = omega > 0 ? c / omega : c;
    const float sin_half = std::sin(half);
    const Q r{std::cos(half), axis.x * sin_half, axis.y * sin_half, axis.z * sin_half};
    // A direction fixed in the world appears to turn the other way from the controller, so the
    // inverse carries the stored vectors into the new frame before they are compared with this
    // sample.
    const Q r_inverse = conjugate(r);
    orientation_ = orientation_ * r;

    const float accel_length = length(a);
    // Without an acceleration there is no direction to correct towards, and the division by
    // accel_length below would fail. Gravity then follows the gyro alone.
    if (accel_length == 0) {
        gravity_ = rotate(r_inverse, gravity_);
        linear_accel_ = gravity_;
        orientation_ = normalized(orientation_);
        return;
    }

    const V rotated_smooth = rotate(r_inverse, smooth_accel_);
    const float f = smoothing_half_time_ > 0 ? std::exp2(-dt / smoothing_half_time_) : 0.0f;
    // Shakiness jumps to a new peak at once and then decays, halving over each smoothing half
    // time.
    shakiness_ = std::max(length(a - rotated_smooth), shakiness_ * f);
    smooth_accel_ = a + (rotated_smooth - a) * f;

    const V rotated_gravity = rotate(r_inverse, gravity_);
    // At rest the accelerometer reads the opposite of gravity, hence the negation: (0, 1, 0) with
    // a length of 1 gives (0, -1, 0).
    const V target = a / accel_length * -gravity_length;
    const V d = target - rotated_gravity;
    const float d_length = length(d);
    const V u = d_length > 0 ? d / d_length : d;

    const float shaky_max = s.gravity_correction_shakiness_max;
    const float shaky_min = s.gravity_correction_shakiness_min;
    float speed;
    // Equal or inverted limits turn the ramp into a switch and avoid dividing by zero.
    if (shaky_max <= shaky_min) {
        speed = shakiness_ < shaky_max ? s.gravity_correction_still_speed : s.gravity_correction_shaky_speed;
    } else {
        const float t = std::clamp((shakiness_ - shaky_min) / (shaky_max - shaky_min), 0.0f, 1.0f);
        speed = s.gravity_correction_still_speed +
                t * (s.gravity_correction_shaky_speed - s.gravity_correction_still_speed);
    }

    const float floor =
        std::max(s.gravity_correction_min_speed, omega * pi / 180.0f * s.gravity_correction_gyro_factor);
    // The floor can only slow the correction down. With a speed of 1, a floor of 0.2 and a gap
    // halfway between the gyro limits, the result is 0.6.
    if (floor < speed) {
        const float lo = s.gravity_correction_gyro_min;
        const float hi = s.gravity_correction_gyro_max;
        const float k = hi <= lo ? (d_length >= hi ? 1.0f : 0.0f) : std::clamp((d_length - lo) / (hi - lo), 0.0f, 1.0f);
        speed = floor + k * (speed - floor);
    }

    const V step = u * (speed * dt);
    // A step as long as the gap or longer lands on the target, so gravity cannot overshoot and
    // swing around it.
    gravity_ = length(step) < d_length ? rotated_gravity + step : target;

    const V n = normalized(gravity_);
    const Q wq = conjugate(orientation_) * Q{0, n.x, n.y, n.z} * orientation_;
    const V w{wq.x, wq.y, wq.z};
    const V down{0, -1, 0};
    const float theta = std::acos(std::clamp(dot(w, down), -1.0f, 1.0f));
    V align_axis = cross(down, w);
    if (!is_zero(align_axis)) {
        align_axis = normalized(align_axis);
    }
    const float sin_theta = std::sin(theta / 2);
    orientation_ = orientation_ *
                   Q{std::cos(theta / 2), align_axis.x * sin_theta, align_axis.y * sin_theta, align_axis.z * sin_theta};
    // Gravity points against the resting reading, so the sum tends to zero when the controller is
    // still.
    linear_accel_ = a + gravity_;
    // Removes the rounding drift of repeated products; the conjugates used as inverses rely on
    // unit length.
    orientation_ = normalized(orientation_);
}

} // namespace quorixinput
