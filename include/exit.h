// Ending the program from deep inside a job. The exception unwinds to
// main, so every open stream is closed on the way out.
#pragma once

struct program_end {
    int code;
};

[[noreturn]] inline void end_program(int code)
{
    throw program_end{code};
}
