// The runtime boot tests' audio: the audio output as a stand-in and the RSP running audio tasks on
// the game's audio microcode, for the tests that link the microcode.
#pragma once

#include "guestos/callbacks.h"
#include "guestos/os_task.h"
#include "quorix_testing/fake_callbacks.h"
#include "rsp/rsp.h"
#include "rsp/tvn2_audio.h"

namespace tvn2_test {

// Audio tasks on the microcode that `lookup` names (a table the caller keeps for the whole test).
inline void run_audio_tasks(const RspCallbackTable& lookup) {
    static const AudioCallbackTable audio = quorix_testing::fake_audio_callbacks();
    guestos::install_audio_callbacks(&audio);
    set_rsp_ucode_lookup(&lookup);
    static const RspRuntimeCallbacks runtime{init_rsp_tables, run_rsp_ucode_task};
    set_rsp_runtime_callbacks(&runtime);
}

// Audio tasks on the game's own audio microcode, no other task.
inline RspUcodeFunc game_audio_microcode(const OSTask* task) {
    return task->type == os_task_type_audio ? tvn2_audio_ucode : nullptr;
}
inline void run_game_audio_tasks() {
    static const RspCallbackTable lookup{game_audio_microcode};
    run_audio_tasks(lookup);
}

} // namespace tvn2_test
