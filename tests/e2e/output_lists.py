"""What the checks of the end-to-end runs share: the lists of outputs the runs
wrote under Wine, read on the Linux side."""


def unix_path(path):
    # The test ran under Wine: Z: is the Linux root.
    if len(path) > 2 and path[1] == ":" and path[0].upper() == "Z":
        return path[2:].replace("\\", "/")
    return path


def read_list(name):
    """The non-empty lines of a list a run wrote; OSError when it cannot be read."""
    with open(name, encoding="utf-8") as f:
        return [line.strip() for line in f if line.strip()]
