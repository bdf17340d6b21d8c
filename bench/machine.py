"""The machine a benchmark ran on, as its figures name it."""
import os


def processor():
    """The processor's model name and the cores this process may use."""
    name = "unknown processor"
    with open("/proc/cpuinfo") as cpuinfo:
        for line in cpuinfo:
            if line.startswith("model name"):
                name = line.split(":", 1)[1].strip()
                break
    return f"{name}, {len(os.sched_getaffinity(0))} cores"
