"""Pictures that the clip scripts of the end-to-end runs draw with ffmpeg's
lavfi sources."""


def square_picture(width, height, sar_num, sar_den, colour, rate=25, seconds=3):
    """A dark picture with a filled square of `colour` in its middle, a third
    of the height high, drawn so that it shows square at the pixel shape
    sar_num:sar_den (its width in pixels is its height over the pixel shape)."""
    side_h = height // 3
    side_w = round(side_h * sar_den / sar_num)
    x, y = (width - side_w) // 2, (height - side_h) // 2
    return (f"color=c=0x303030:size={width}x{height}:rate={rate}:duration={seconds},"
            f"drawbox=x={x}:y={y}:w={side_w}:h={side_h}:color={colour}:t=fill,setsar={sar_num}/{sar_den}")
