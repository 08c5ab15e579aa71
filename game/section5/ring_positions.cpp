
// Walk of the ActionContext a0 along x in height class 7 (phases 0-1): toward or away from the
// opponent by +0x60 bit 0x04 until x passes its limit, then action 1 from the next step.
void func_801503B4(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x30);
    const HandlerFrame f(rdram, ctx);
    if (f.phase() == 0) {
        f.set_height_bits(f.a, 0x40);
        f.set_phase(1);
    }
    if (f.phase() != 1) {
        return;
    }
    f.or16(f.a, sf::state_flags, 0x01);
    f.turn_toward(f.a, f.heading_to_opponent(), 341, 512);
    const std::uint32_t speeds = frame.at(0x18), v = frame.at(0x24);
    f.c(func_80142D40, f.a, speeds, 0);
    const float approach = lwf(rdram, speeds), retreat = lwf(rdram, speeds + 8);
    const float ax = lwf(rdram, f.a + sf::reference_point), ox = lwf(rdram, f.o + sf::reference_point);
    const bool forward = f.has16(f.a, sf::body_flags, 0x04);
    const float x = forward ? (ax < ox ? approach : retreat) : -(ox < ax ? approach : retreat);
    swf(rdram, v, x);
    swf(rdram, v + 4, 0.0f);
    swf(rdram, v + 8, 0.0f);
    set_fpr_f32(ctx, 12, x);
    set_fpr_f32(ctx, 14, 0.0f);
    func_8013F6E0(rdram, ctx);
    const std::uint32_t h = reg32(ctx->r2);
    f.c(func_80142C74, f.a, v);
    f.an(f.a, f.c(func_8014173C, f.k, 0, h), 3);
    const double at = static_cast<double>(lwf(rdram, f.a + sf::position));
    if ((forward && at > ldf(rdram, ring_constant::c10)) || (!forward && ldf(rdram, ring_constant::c11) > at)) {
        f.sn(f.a, 1);
    }
}
