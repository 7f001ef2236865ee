"""How far a converted HDR picture is from ffmpeg's own tone mapping of the
same frame: the yardstick of the encoder's HDR to SDR conversion, shared by
check_outputs.py and the case table's check; make_clips.py writes its
reference pictures for the tests of the still grab and the preview.

The distance is the mean difference of the R, G and B levels (0 to 255) of the
two pictures at 0.5 s, each averaged over blocks of 8x8 pixels so that the
encoder's own noise counts little. Without tone mapping (the HDR levels shown
as SDR) it is 25 to 50 for the test clips.
"""
import subprocess

BOUND = 4.0
# ffmpeg's chain: linear light, BT.709 primaries, Hable's curve, BT.709.
CHAIN = ("zscale=t=linear:npl=100,format=gbrpf32le,zscale=p=bt709,tonemap=tonemap=hable:desat=0,"
         "zscale=t=bt709:m=bt709:r=tv,format=yuv420p")


def write_reference(source, path):
    """Writes ffmpeg's tone mapping of the picture at 0.5 s of `source` as a
    24-bit BMP, for the tests that read pictures without ffmpeg."""
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-ss", "0.5", "-i", source, "-frames:v", "1", "-vf",
                    CHAIN + ",format=bgr24", path], check=True, timeout=120)


def blocks(path, width, height, chain=""):
    """The picture at 0.5 s in RGB, scaled to width x height and averaged
    over 8x8 blocks; YUV is read by the matrix its stream names."""
    vf = (chain + "," if chain else "") + f"format=rgb24,scale={width // 8}:{height // 8}:flags=area"
    result = subprocess.run(["ffmpeg", "-v", "error", "-ss", "0.5", "-i", path, "-frames:v", "1", "-vf", vf,
                             "-f", "rawvideo", "-pix_fmt", "rgb24", "-"], capture_output=True, timeout=120)
    return result.stdout if len(result.stdout) == (width // 8) * (height // 8) * 3 else None


def distance(output, source, width, height):
    """The distance of `output` (width x height, no bars) from ffmpeg's tone
    mapping of `source`; None when a picture cannot be read."""
    ours, theirs = blocks(output, width, height), blocks(source, width, height, CHAIN)
    if ours is None or theirs is None:
        return None
    return sum(abs(a - b) for a, b in zip(ours, theirs)) / len(ours)
