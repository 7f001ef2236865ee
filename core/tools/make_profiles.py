#!/usr/bin/env python3
"""Writes the shipped output profiles: data/profile/ProfileConfig.xml and one
XML file per profile in a folder per category.

Profiles are data that people edit; this script is the place where the whole
set is laid out at once, so that ids, categories and value texts stay
consistent. Run it from anywhere after changing a table below, and commit the
files it writes.

Rules the files keep (the program relies on them):
- category ids equal their positions; 0 is the recent list, 17 every profile;
- a profile's id is its category's profileIDStart plus its list_index; ids are
  unique; 0-299 are video profiles, 300 and up audio only; 10 is the DVD-Video
  profile, 6 the one whose aspect is shown, 302 the one with audio metadata,
  307 and 308 the ones sized at a fixed rate;
- every preset's id equals its position;
- every value text is one the encoder process serves (its codec table).
"""
import os
import sys
from xml.sax.saxutils import quoteattr

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'data', 'profile')

# (name, profileIDStart, icon); the position is the id.
CATEGORIES = [
    ('Recent Profiles', 0, 0),
    ('PSP', 0, 1),
    ('DVD', 10, 2),
    ('VCD / SVCD', 20, 3),
    ('MP4', 30, 4),
    ('AVI', 40, 5),
    ('WMV', 50, 6),
    ('MOV', 60, 7),
    ('MKV', 70, 8),
    ('FLV', 80, 9),
    ('3GP', 90, 10),
    ('MPEG', 100, 11),
    ('Mobile Phones', 110, 12),
    ('iPod / iPhone', 130, 13),
    ('Portable Players', 140, 14),
    ('Game Consoles', 150, 15),
    ('Audio', 300, 16),
    ('All Profiles', 0, 17),
]

ASPECT = ['Keep original aspect rate', '16:9', '4:3']
FPS = ['Original', '23.976', '25', '29.97', '30']
STEREO = ['Stereo', 'Mono']


def vlist(values, default=0, style=None):
    """A value list: its values, the default position and the style (1 fixed,
    5 the user may choose); one value is fixed unless said otherwise."""
    if style is None:
        style = 1 if len(values) <= 1 else 5
    return {'values': list(values), 'default': default, 'style': style}


EMPTY = vlist([], 0, 1)


def presets(*items, default=1):
    """(name, video bit-rate position, audio bit-rate position) each."""
    return {'items': list(items), 'default': default}


def video(folder, file, category, local, fmt, ext, desc_s, desc_l, icon, *, codec, size, vbr, fps, acodec, abr,
          sr, ch, aspect=None, tv=None, quick=None):
    if aspect is None:
        aspect = vlist(ASPECT, 0, 5)
    if quick is None:
        quick = presets(('Low Quality (smaller file)', 0, 0),
                        ('Normal Quality', vbr['default'], abr['default']),
                        ('High Quality (larger file)', len(vbr['values']) - 1, max(len(abr['values']) - 1, 0)))
    return dict(folder=folder, file=file, category=category, local=local, format=fmt, ext=ext, desc_s=desc_s,
                desc_l=desc_l, icon=icon, quick=quick,
                video=[('codec', codec), ('size', size), ('bitrate', vbr), ('framerate', fps),
                       ('tvmode', tv or EMPTY)],
                audio=[('codec', acodec), ('bitrate', abr), ('samplerate', sr), ('channel', ch),
                       ('aspectrate', aspect)])


def audio(folder, file, local, fmt, ext, desc_s, desc_l, icon, *, acodec, abr, sr, ch, quick=None):
    if quick is None:
        if abr['values']:
            quick = presets(('Low Quality (smaller file)', 0, 0), ('Normal Quality', 0, abr['default']),
                            ('High Quality (larger file)', 0, len(abr['values']) - 1))
        else:
            quick = presets(('Normal Quality', 0, 0), default=0)
    return dict(folder=folder, file=file, category='Audio', local=local, format=fmt, ext=ext, desc_s=desc_s,
                desc_l=desc_l, icon=icon, quick=quick,
                video=[('codec', EMPTY), ('size', EMPTY), ('bitrate', EMPTY), ('framerate', EMPTY),
                       ('tvmode', EMPTY)],
                audio=[('codec', acodec), ('bitrate', abr), ('samplerate', sr), ('channel', ch),
                       ('aspectrate', EMPTY)])


AAC = vlist(['AAC'])
MP3 = vlist(['MP3'])
AAC_RATES = vlist(['64', '96', '128', '160', '192'], 2)
MP3_RATES = vlist(['64', '96', '128', '160', '192', '256', '320'], 2)
SR_44 = vlist(['44100', '48000'], 0)
PSP_SR = vlist(['48000', '24000'], 0)
PSP_FPS = vlist(['29.97', '25', '23.976'], 0)

PROFILES = [
    # --- PSP: the handheld console's MP4 at its screen sizes ---------------------------------------------
    video('01_PSP', 'psp_mpeg4_320x240.xml', 'PSP', 0, 'psp', 'mp4', 'PSP MPEG-4 Video (*.mp4)',
          'MPEG-4 video for the PSP, 320x240, with AAC stereo sound.', 0,
          codec=vlist(['MPEG-4']), size=vlist(['320x240', '368x208', '480x272'], 0),
          vbr=vlist(['384', '512', '768', '1000'], 1), fps=PSP_FPS,
          acodec=AAC, abr=vlist(['64', '96', '128'], 1), sr=PSP_SR, ch=vlist(['Stereo'])),
    video('01_PSP', 'psp_h264_320x240.xml', 'PSP', 1, 'psp', 'mp4', 'PSP H.264 Video (*.mp4)',
          'H.264/AVC video for the PSP (firmware 2.0 or later), 320x240, with AAC sound.', 1,
          codec=vlist(['H.264']), size=vlist(['320x240', '368x208', '480x272'], 0),
          vbr=vlist(['384', '512', '768'], 1), fps=PSP_FPS,
          acodec=AAC, abr=vlist(['64', '96', '128'], 1), sr=PSP_SR, ch=vlist(['Stereo'])),
    video('01_PSP', 'psp_mpeg4_480x272.xml', 'PSP', 2, 'psp', 'mp4', 'PSP MPEG-4 Widescreen (*.mp4)',
          'MPEG-4 video filling the PSP screen, 480x272, with AAC sound.', 0,
          codec=vlist(['MPEG-4']), size=vlist(['480x272', '368x208'], 0),
          vbr=vlist(['512', '768', '1000', '1500'], 1), fps=PSP_FPS,
          acodec=AAC, abr=vlist(['64', '96', '128'], 1), sr=PSP_SR, ch=vlist(['Stereo'])),
    video('01_PSP', 'psp_h264_480x272.xml', 'PSP', 3, 'psp', 'mp4', 'PSP H.264 Widescreen (*.mp4)',
          'H.264/AVC video filling the PSP screen, 480x272 (firmware 3.30 or later), with AAC sound.', 1,
          codec=vlist(['H.264']), size=vlist(['480x272', '368x208'], 0),
          vbr=vlist(['512', '768', '1000'], 1), fps=PSP_FPS,
          acodec=AAC, abr=vlist(['64', '96', '128'], 1), sr=PSP_SR, ch=vlist(['Stereo'])),
    video('01_PSP', 'psp_h264_high.xml', 'PSP', 4, 'psp', 'mp4', 'PSP H.264 High Quality (*.mp4)',
          'H.264/AVC video for the PSP at a high bit rate, 480x272, with AAC sound.', 1,
          codec=vlist(['H.264']), size=vlist(['480x272']),
          vbr=vlist(['1000', '1500', '2000'], 1), fps=PSP_FPS,
          acodec=AAC, abr=vlist(['96', '128', '160'], 1), sr=PSP_SR, ch=vlist(['Stereo'])),
    video('01_PSP', 'psp_mpeg4_long.xml', 'PSP', 5, 'psp', 'mp4', 'PSP MPEG-4 Long Movie (*.mp4)',
          'MPEG-4 video for the PSP at a low bit rate, so that long movies fit on the memory stick.', 0,
          codec=vlist(['MPEG-4']), size=vlist(['368x208', '320x240'], 0),
          vbr=vlist(['256', '384', '512'], 1), fps=PSP_FPS,
          acodec=AAC, abr=vlist(['48', '64', '96'], 1), sr=PSP_SR, ch=vlist(['Stereo', 'Mono'])),
    video('01_PSP', 'psp_h264_tv.xml', 'PSP', 6, 'psp', 'mp4', 'PSP H.264 TV Output (*.mp4)',
          'H.264/AVC video for a PSP connected to a TV, 720x480, with the aspect of the TV to choose.', 2,
          codec=vlist(['H.264']), size=vlist(['720x480']),
          vbr=vlist(['1500', '2000', '2500'], 1), fps=vlist(['29.97', '25'], 0),
          acodec=AAC, abr=vlist(['96', '128', '160'], 1), sr=PSP_SR, ch=vlist(['Stereo']),
          aspect=vlist(ASPECT, 0, 5)),
    # --- DVD ---------------------------------------------------------------------------------------------
    # The DVD-Video profile: TV mode NTSC (0) goes with size 0 and frame rate 1, PAL (1) with size 1 and
    # frame rate 0, as the output settings dialog switches them.
    video('02_DVD', 'dvd_video.xml', 'DVD', 0, 'dvd', 'mpg', 'DVD-Video (authored DVD folder)',
          'MPEG-2 DVD-Video: converts, writes a VIDEO_TS folder and can burn it to a disc.', 3,
          codec=vlist(['MPEG-2']), size=vlist(['720x480', '720x576'], 0),
          vbr=vlist(['4000', '5000', '6000', '8000'], 2), fps=vlist(['25', '29.97'], 1, 5),
          acodec=vlist(['AC3', 'MP2'], 0), abr=vlist(['192', '224', '256', '384'], 1),
          sr=vlist(['48000']), ch=vlist(['Stereo']), aspect=vlist(ASPECT, 0, 5),
          tv=vlist(['NTSC', 'PAL'], 0, 5)),
    video('02_DVD', 'dvd_vob.xml', 'DVD', 1, 'vob', 'vob', 'DVD VOB File (*.vob)',
          'An MPEG-2 program stream as DVD players read it, in one VOB file.', 4,
          codec=vlist(['MPEG-2']), size=vlist(['720x480', '720x576'], 0),
          vbr=vlist(['4000', '6000', '8000'], 1), fps=vlist(['29.97', '25'], 0),
          acodec=vlist(['AC3', 'MP2'], 0), abr=vlist(['192', '224', '256', '384'], 1),
          sr=vlist(['48000']), ch=vlist(['Stereo'])),
    # --- VCD / SVCD --------------------------------------------------------------------------------------
    video('03_VCD_SVCD', 'vcd.xml', 'VCD / SVCD', 0, 'vcd', 'mpg', 'VCD (*.mpg)',
          'Video CD: MPEG-1 at 352x240 (NTSC) or 352x288 (PAL), 1150 kbps, MP2 sound.', 5,
          codec=vlist(['MPEG-1']), size=vlist(['352x240', '352x288'], 0),
          vbr=vlist(['1150']), fps=vlist(['29.97', '25'], 0),
          acodec=vlist(['MP2']), abr=vlist(['224']), sr=vlist(['44100']), ch=vlist(['Stereo']),
          quick=presets(('Standard VCD', 0, 0), default=0)),
    video('03_VCD_SVCD', 'svcd.xml', 'VCD / SVCD', 1, 'svcd', 'mpg', 'SVCD (*.mpg)',
          'Super Video CD: MPEG-2 at 480x480 (NTSC) or 480x576 (PAL), MP2 sound.', 6,
          codec=vlist(['MPEG-2']), size=vlist(['480x480', '480x576'], 0),
          vbr=vlist(['1500', '2000', '2500'], 1), fps=vlist(['29.97', '25'], 0),
          acodec=vlist(['MP2']), abr=vlist(['224']), sr=vlist(['44100']), ch=vlist(['Stereo'])),
    # --- MP4 ---------------------------------------------------------------------------------------------
    video('04_MP4', 'mp4_h264.xml', 'MP4', 0, 'mp4', 'mp4', 'MP4 H.264/AVC Video (*.mp4)',
          'H.264/AVC video with AAC sound in MP4: small files of good quality that most players read.', 7,
          codec=vlist(['H.264']), size=vlist(['Original', '320x240', '640x480', '720x480', '1280x720'], 0),
          vbr=vlist(['512', '768', '1000', '1500', '2000', '3000'], 2), fps=vlist(FPS, 0),
          acodec=AAC, abr=AAC_RATES, sr=SR_44, ch=vlist(STEREO, 0)),
    video('04_MP4', 'mp4_mpeg4.xml', 'MP4', 1, 'mp4', 'mp4', 'MP4 MPEG-4 Video (*.mp4)',
          'MPEG-4 video with AAC sound in MP4.', 8,
          codec=vlist(['MPEG-4']), size=vlist(['Original', '320x240', '640x480', '720x480'], 0),
          vbr=vlist(['512', '768', '1000', '1500', '2000'], 2), fps=vlist(FPS, 0),
          acodec=AAC, abr=AAC_RATES, sr=SR_44, ch=vlist(STEREO, 0)),
    video('04_MP4', 'mp4_h264_720p.xml', 'MP4', 2, 'mp4', 'mp4', 'HD MP4 H.264 720p (*.mp4)',
          'High-definition H.264/AVC video, 1280x720, with AAC sound in MP4.', 9,
          codec=vlist(['H.264']), size=vlist(['1280x720']),
          vbr=vlist(['2000', '3000', '4000', '6000'], 1), fps=vlist(FPS, 0),
          acodec=AAC, abr=AAC_RATES, sr=SR_44, ch=vlist(['Stereo'])),
    video('04_MP4', 'mp4_h264_1080p.xml', 'MP4', 3, 'mp4', 'mp4', 'HD MP4 H.264 1080p (*.mp4)',
          'High-definition H.264/AVC video, 1920x1080, with AAC sound in MP4.', 9,
          codec=vlist(['H.264']), size=vlist(['1920x1080']),
          vbr=vlist(['4000', '6000', '8000', '10000'], 1), fps=vlist(FPS, 0),
          acodec=AAC, abr=AAC_RATES, sr=SR_44, ch=vlist(['Stereo'])),
    # --- AVI ---------------------------------------------------------------------------------------------
    video('05_AVI', 'avi_xvid.xml', 'AVI', 0, 'avi', 'avi', 'AVI XviD Video (*.avi)',
          'XviD (MPEG-4) video with MP3 sound in AVI, for computers and DVD players with XviD support.', 10,
          codec=vlist(['XviD']), size=vlist(['Original', '320x240', '640x480', '720x480'], 0),
          vbr=vlist(['768', '1000', '1200', '1500', '2000'], 2), fps=vlist(FPS, 0),
          acodec=MP3, abr=vlist(['96', '128', '160', '192'], 1), sr=SR_44, ch=vlist(STEREO, 0)),
    video('05_AVI', 'avi_divx.xml', 'AVI', 1, 'avi', 'avi', 'AVI DivX Video (*.avi)',
          'DivX-compatible MPEG-4 video with MP3 sound in AVI.', 11,
          codec=vlist(['DivX']), size=vlist(['Original', '320x240', '640x480', '720x480'], 0),
          vbr=vlist(['768', '1000', '1200', '1500', '2000'], 2), fps=vlist(FPS, 0),
          acodec=MP3, abr=vlist(['96', '128', '160', '192'], 1), sr=SR_44, ch=vlist(STEREO, 0)),
    video('05_AVI', 'avi_h264.xml', 'AVI', 2, 'avi', 'avi', 'AVI H.264 Video (*.avi)',
          'H.264/AVC video with MP3 sound in AVI.', 12,
          codec=vlist(['H.264']), size=vlist(['Original', '320x240', '640x480', '720x480'], 0),
          vbr=vlist(['512', '768', '1000', '1500'], 2), fps=vlist(FPS, 0),
          acodec=MP3, abr=vlist(['96', '128', '160', '192'], 1), sr=SR_44, ch=vlist(STEREO, 0)),
    video('05_AVI', 'avi_mjpeg.xml', 'AVI', 3, 'avi', 'avi', 'AVI Motion JPEG Video (*.avi)',
          'Motion JPEG video with uncompressed PCM sound in AVI, easy to edit frame by frame.', 13,
          codec=vlist(['MJPEG']), size=vlist(['Original', '320x240', '640x480'], 0),
          vbr=vlist(['4000', '8000', '12000'], 1), fps=vlist(FPS, 0),
          acodec=vlist(['PCM']), abr=EMPTY, sr=SR_44, ch=vlist(STEREO, 0),
          quick=presets(('Low Quality (smaller file)', 0, 0), ('Normal Quality', 1, 0),
                        ('High Quality (larger file)', 2, 0))),
    # --- WMV ---------------------------------------------------------------------------------------------
    video('06_WMV', 'wmv.xml', 'WMV', 0, 'wmv', 'wmv', 'WMV Video (*.wmv)',
          'Windows Media Video 8 with Windows Media Audio, for Windows Media Player.', 14,
          codec=vlist(['WMV2']), size=vlist(['Original', '320x240', '640x480', '720x480'], 0),
          vbr=vlist(['512', '768', '1000', '1500', '2000'], 2), fps=vlist(FPS, 0),
          acodec=vlist(['WMA']), abr=vlist(['64', '96', '128', '160', '192'], 2), sr=SR_44,
          ch=vlist(STEREO, 0)),
    video('06_WMV', 'wmv7.xml', 'WMV', 1, 'wmv', 'wmv', 'WMV7 Video (*.wmv)',
          'Windows Media Video 7 with Windows Media Audio, for older players.', 14,
          codec=vlist(['WMV1']), size=vlist(['Original', '320x240', '640x480'], 0),
          vbr=vlist(['512', '768', '1000', '1500'], 2), fps=vlist(FPS, 0),
          acodec=vlist(['WMA']), abr=vlist(['64', '96', '128', '160'], 2), sr=SR_44, ch=vlist(STEREO, 0)),
    video('06_WMV', 'wmv_720p.xml', 'WMV', 2, 'wmv', 'wmv', 'HD WMV 720p (*.wmv)',
          'High-definition Windows Media Video, 1280x720, with Windows Media Audio.', 9,
          codec=vlist(['WMV2']), size=vlist(['1280x720']),
          vbr=vlist(['3000', '4000', '6000'], 1), fps=vlist(FPS, 0),
          acodec=vlist(['WMA']), abr=vlist(['128', '160', '192'], 1), sr=SR_44, ch=vlist(['Stereo'])),
    # --- MOV ---------------------------------------------------------------------------------------------
    video('07_MOV', 'mov_h264.xml', 'MOV', 0, 'mov', 'mov', 'MOV H.264 Video (*.mov)',
          'QuickTime movie with H.264/AVC video and AAC sound.', 15,
          codec=vlist(['H.264']), size=vlist(['Original', '320x240', '640x480', '720x480', '1280x720'], 0),
          vbr=vlist(['512', '768', '1000', '1500', '2000', '3000'], 2), fps=vlist(FPS, 0),
          acodec=AAC, abr=AAC_RATES, sr=SR_44, ch=vlist(STEREO, 0)),
    video('07_MOV', 'mov_mpeg4.xml', 'MOV', 1, 'mov', 'mov', 'MOV MPEG-4 Video (*.mov)',
          'QuickTime movie with MPEG-4 video and AAC sound.', 15,
          codec=vlist(['MPEG-4']), size=vlist(['Original', '320x240', '640x480', '720x480'], 0),
          vbr=vlist(['512', '768', '1000', '1500', '2000'], 2), fps=vlist(FPS, 0),
          acodec=AAC, abr=AAC_RATES, sr=SR_44, ch=vlist(STEREO, 0)),
    # --- MKV ---------------------------------------------------------------------------------------------
    video('08_MKV', 'mkv_h264.xml', 'MKV', 0, 'mkv', 'mkv', 'MKV H.264 Video (*.mkv)',
          'Matroska video with H.264/AVC video and AAC sound.', 16,
          codec=vlist(['H.264']), size=vlist(['Original', '640x480', '720x480', '1280x720'], 0),
          vbr=vlist(['768', '1000', '1500', '2000', '3000'], 2), fps=vlist(FPS, 0),
          acodec=AAC, abr=AAC_RATES, sr=SR_44, ch=vlist(STEREO, 0)),
    video('08_MKV', 'mkv_mpeg4.xml', 'MKV', 1, 'mkv', 'mkv', 'MKV MPEG-4 Video (*.mkv)',
          'Matroska video with MPEG-4 video and MP3 sound.', 16,
          codec=vlist(['MPEG-4']), size=vlist(['Original', '640x480', '720x480'], 0),
          vbr=vlist(['768', '1000', '1500', '2000'], 2), fps=vlist(FPS, 0),
          acodec=MP3, abr=MP3_RATES, sr=SR_44, ch=vlist(STEREO, 0)),
    video('08_MKV', 'mkv_h264_720p.xml', 'MKV', 2, 'mkv', 'mkv', 'HD MKV H.264 720p (*.mkv)',
          'High-definition Matroska video, 1280x720 H.264/AVC with AC3 sound.', 9,
          codec=vlist(['H.264']), size=vlist(['1280x720']),
          vbr=vlist(['2000', '3000', '4000', '6000'], 1), fps=vlist(FPS, 0),
          acodec=vlist(['AC3']), abr=vlist(['192', '256', '384', '448'], 1), sr=vlist(['48000', '44100'], 0),
          ch=vlist(['Stereo'])),
    # --- FLV ---------------------------------------------------------------------------------------------
    video('09_FLV', 'flv.xml', 'FLV', 0, 'flv', 'flv', 'FLV Flash Video (*.flv)',
          'Flash video (Sorenson Spark) with MP3 sound, for web pages.', 17,
          codec=vlist(['FLV1']), size=vlist(['Original', '320x240', '400x300', '640x480'], 1),
          vbr=vlist(['256', '384', '512', '768', '1000'], 2), fps=vlist(['Original', '15', '25', '29.97'], 0),
          acodec=MP3, abr=vlist(['32', '64', '96', '128'], 2), sr=vlist(['44100', '22050'], 0),
          ch=vlist(STEREO, 0)),
    video('09_FLV', 'flv_h264.xml', 'FLV', 1, 'flv', 'flv', 'FLV H.264 Video (*.flv)',
          'Flash video with H.264/AVC video and AAC sound.', 17,
          codec=vlist(['H.264']), size=vlist(['Original', '320x240', '480x360', '640x480', '1280x720'], 1),
          vbr=vlist(['384', '512', '768', '1000', '1500'], 2), fps=vlist(FPS, 0),
          acodec=AAC, abr=vlist(['64', '96', '128', '160'], 2), sr=vlist(['44100']), ch=vlist(STEREO, 0)),
    # --- 3GP ---------------------------------------------------------------------------------------------
    video('10_3GP', '3gp_h263.xml', '3GP', 0, '3gp', '3gp', '3GP H.263 Video (*.3gp)',
          'H.263 video with AAC sound in 3GP, for mobile phones.', 18,
          codec=vlist(['H.263']), size=vlist(['176x144', '128x96', '352x288'], 0),
          vbr=vlist(['64', '128', '192', '256'], 1), fps=vlist(['15', '25', '29.97'], 0),
          acodec=AAC, abr=vlist(['32', '48', '64'], 1), sr=vlist(['22050', '44100'], 0),
          ch=vlist(['Mono', 'Stereo'], 0)),
    video('10_3GP', '3gp_mpeg4.xml', '3GP', 1, '3gp', '3gp', '3GP MPEG-4 Video (*.3gp)',
          'MPEG-4 video with AAC sound in 3GP, for mobile phones.', 18,
          codec=vlist(['MPEG-4']), size=vlist(['320x240', '176x144'], 0),
          vbr=vlist(['192', '256', '384', '512'], 1), fps=vlist(['15', '25', '29.97'], 0),
          acodec=AAC, abr=vlist(['32', '48', '64', '96'], 2), sr=vlist(['22050', '44100'], 0),
          ch=vlist(['Mono', 'Stereo'], 1)),
    video('10_3GP', '3g2_mpeg4.xml', '3GP', 2, '3g2', '3g2', '3G2 MPEG-4 Video (*.3g2)',
          'MPEG-4 video with AAC sound in 3G2, for CDMA mobile phones.', 19,
          codec=vlist(['MPEG-4']), size=vlist(['176x144', '320x240'], 0),
          vbr=vlist(['128', '192', '256', '384'], 1), fps=vlist(['15', '25', '29.97'], 0),
          acodec=AAC, abr=vlist(['32', '48', '64'], 1), sr=vlist(['22050', '44100'], 0),
          ch=vlist(['Mono', 'Stereo'], 0)),
    # --- MPEG --------------------------------------------------------------------------------------------
    video('11_MPEG', 'mpeg1.xml', 'MPEG', 0, 'mpeg', 'mpg', 'MPEG-1 Video (*.mpg)',
          'MPEG-1 video with MP2 sound: plays almost everywhere.', 20,
          codec=vlist(['MPEG-1']), size=vlist(['352x240', '352x288', '320x240', '640x480'], 0),
          vbr=vlist(['1150', '1500', '2000', '3000'], 1), fps=vlist(['29.97', '25', '23.976', '30'], 0),
          acodec=vlist(['MP2']), abr=vlist(['128', '192', '224', '256'], 2), sr=vlist(['44100', '48000'], 0),
          ch=vlist(STEREO, 0)),
    video('11_MPEG', 'mpeg2.xml', 'MPEG', 1, 'mpeg', 'mpg', 'MPEG-2 Video (*.mpg)',
          'MPEG-2 video with MP2 sound in an MPEG program stream.', 21,
          codec=vlist(['MPEG-2']), size=vlist(['720x480', '720x576', '1280x720', '1920x1080'], 0),
          vbr=vlist(['3000', '4000', '6000', '8000'], 2), fps=vlist(['29.97', '25', '23.976', '30'], 0),
          acodec=vlist(['MP2', 'AC3'], 0), abr=vlist(['192', '224', '256', '384'], 1),
          sr=vlist(['48000', '44100'], 0), ch=vlist(['Stereo'])),
    # --- Mobile phones -----------------------------------------------------------------------------------
    video('12_Mobile_Phones', 'phone_3gp.xml', 'Mobile Phones', 0, '3gp', '3gp', 'Mobile Phone 3GP (176x144)',
          'H.263 video with AAC sound in 3GP for simple mobile phones.', 22,
          codec=vlist(['H.263']), size=vlist(['176x144', '128x96'], 0),
          vbr=vlist(['64', '96', '128', '192'], 2), fps=vlist(['15', '12', '25'], 0),
          acodec=AAC, abr=vlist(['24', '32', '48'], 1), sr=vlist(['22050']), ch=vlist(['Mono'])),
    video('12_Mobile_Phones', 'phone_mp4.xml', 'Mobile Phones', 1, 'mp4', 'mp4', 'Mobile Phone MP4 (320x240)',
          'MPEG-4 video with AAC sound in MP4 for multimedia phones.', 22,
          codec=vlist(['MPEG-4']), size=vlist(['320x240', '176x144'], 0),
          vbr=vlist(['256', '384', '512', '768'], 1), fps=vlist(['15', '25', '29.97'], 1),
          acodec=AAC, abr=vlist(['48', '64', '96', '128'], 2), sr=vlist(['44100', '22050'], 0),
          ch=vlist(STEREO, 0)),
    video('12_Mobile_Phones', 'smartphone_h264.xml', 'Mobile Phones', 2, 'mp4', 'mp4',
          'Smartphone H.264 (480x320)', 'H.264/AVC video with AAC sound for smartphones with a 480x320 screen.',
          23, codec=vlist(['H.264']), size=vlist(['480x320', '320x240'], 0),
          vbr=vlist(['384', '512', '768', '1000'], 2), fps=vlist(['Original', '25', '29.97'], 0),
          acodec=AAC, abr=vlist(['64', '96', '128'], 2), sr=vlist(['44100']), ch=vlist(STEREO, 0)),
    video('12_Mobile_Phones', 'android_h264.xml', 'Mobile Phones', 3, 'mp4', 'mp4', 'Android Phone H.264 (800x480)',
          'H.264/AVC video with AAC sound for Android phones with an 800x480 screen.', 24,
          codec=vlist(['H.264']), size=vlist(['800x480', '480x320', '854x480'], 0),
          vbr=vlist(['512', '768', '1000', '1500'], 2), fps=vlist(['Original', '25', '29.97'], 0),
          acodec=AAC, abr=vlist(['96', '128', '160'], 1), sr=vlist(['44100']), ch=vlist(['Stereo'])),
    video('12_Mobile_Phones', 'blackberry.xml', 'Mobile Phones', 4, 'mp4', 'mp4', 'BlackBerry MP4 (480x360)',
          'MPEG-4 video with AAC sound for BlackBerry smartphones.', 25,
          codec=vlist(['MPEG-4', 'H.264'], 0), size=vlist(['480x360', '320x240'], 0),
          vbr=vlist(['384', '512', '768'], 1), fps=vlist(['Original', '25', '29.97'], 0),
          acodec=AAC, abr=vlist(['64', '96', '128'], 1), sr=vlist(['44100']), ch=vlist(STEREO, 0)),
    video('12_Mobile_Phones', 'windows_mobile.xml', 'Mobile Phones', 5, 'wmv', 'wmv',
          'Windows Mobile WMV (320x240)', 'Windows Media Video with Windows Media Audio for Windows Mobile phones.',
          26, codec=vlist(['WMV2']), size=vlist(['320x240', '240x320', '480x272'], 0),
          vbr=vlist(['256', '384', '512'], 1), fps=vlist(['Original', '15', '25'], 0),
          acodec=vlist(['WMA']), abr=vlist(['64', '96', '128'], 1), sr=vlist(['44100']), ch=vlist(STEREO, 0)),
    # --- iPod / iPhone -----------------------------------------------------------------------------------
    video('13_iPod_iPhone', 'ipod_h264.xml', 'iPod / iPhone', 0, 'ipod', 'mp4', 'iPod Video H.264 (320x240)',
          'H.264/AVC video with AAC sound for the iPod with video.', 27,
          codec=vlist(['H.264']), size=vlist(['320x240']),
          vbr=vlist(['384', '512', '768'], 1), fps=vlist(['Original', '25', '29.97'], 0),
          acodec=AAC, abr=vlist(['96', '128', '160'], 1), sr=vlist(['44100']), ch=vlist(['Stereo'])),
    video('13_iPod_iPhone', 'ipod_mpeg4.xml', 'iPod / iPhone', 1, 'ipod', 'mp4', 'iPod Video MPEG-4 (640x480)',
          'MPEG-4 video with AAC sound for the iPod, at TV size.', 27,
          codec=vlist(['MPEG-4']), size=vlist(['640x480', '320x240'], 0),
          vbr=vlist(['768', '1000', '1500', '2500'], 1), fps=vlist(['Original', '25', '29.97'], 0),
          acodec=AAC, abr=vlist(['96', '128', '160'], 1), sr=vlist(['44100']), ch=vlist(['Stereo'])),
    video('13_iPod_iPhone', 'iphone_h264.xml', 'iPod / iPhone', 2, 'mp4', 'mp4', 'iPhone H.264 (480x320)',
          'H.264/AVC video with AAC sound for the iPhone and the iPod touch.', 28,
          codec=vlist(['H.264']), size=vlist(['480x320', '640x480', '960x640'], 0),
          vbr=vlist(['512', '768', '1000', '1500'], 2), fps=vlist(['Original', '25', '29.97'], 0),
          acodec=AAC, abr=vlist(['96', '128', '160'], 1), sr=vlist(['44100']), ch=vlist(['Stereo'])),
    video('13_iPod_iPhone', 'ipod_touch_mpeg4.xml', 'iPod / iPhone', 3, 'mp4', 'mp4',
          'iPod touch MPEG-4 (480x320)', 'MPEG-4 video with AAC sound for the iPod touch and the iPhone.', 28,
          codec=vlist(['MPEG-4']), size=vlist(['480x320', '640x480'], 0),
          vbr=vlist(['512', '768', '1000', '1500'], 2), fps=vlist(['Original', '25', '29.97'], 0),
          acodec=AAC, abr=vlist(['96', '128', '160'], 1), sr=vlist(['44100']), ch=vlist(['Stereo'])),
    video('13_iPod_iPhone', 'apple_tv.xml', 'iPod / iPhone', 4, 'mp4', 'mp4', 'Apple TV H.264 (1280x720)',
          'High-definition H.264/AVC video with AAC sound for the Apple TV.', 29,
          codec=vlist(['H.264']), size=vlist(['1280x720', '960x540'], 0),
          vbr=vlist(['2000', '3000', '4000', '5000'], 1), fps=vlist(['Original', '25', '29.97'], 0),
          acodec=AAC, abr=vlist(['128', '160', '192'], 1), sr=vlist(['44100', '48000'], 0),
          ch=vlist(['Stereo'])),
    # --- Portable players --------------------------------------------------------------------------------
    video('14_Portable_Players', 'zune_wmv.xml', 'Portable Players', 0, 'wmv', 'wmv', 'Zune WMV (320x240)',
          'Windows Media Video with Windows Media Audio for the Zune.', 30,
          codec=vlist(['WMV2']), size=vlist(['320x240', '640x480'], 0),
          vbr=vlist(['384', '512', '768', '1000'], 2), fps=vlist(['Original', '25', '29.97'], 0),
          acodec=vlist(['WMA']), abr=vlist(['96', '128', '160'], 1), sr=vlist(['44100']), ch=vlist(['Stereo'])),
    video('14_Portable_Players', 'zune_h264.xml', 'Portable Players', 1, 'mp4', 'mp4', 'Zune H.264 (320x240)',
          'H.264/AVC video with AAC sound for the Zune.', 30,
          codec=vlist(['H.264']), size=vlist(['320x240', '640x480'], 0),
          vbr=vlist(['384', '512', '768'], 1), fps=vlist(['Original', '25', '29.97'], 0),
          acodec=AAC, abr=vlist(['96', '128', '160'], 1), sr=vlist(['44100']), ch=vlist(['Stereo'])),
    video('14_Portable_Players', 'creative_zen.xml', 'Portable Players', 2, 'wmv', 'wmv',
          'Creative Zen WMV (320x240)', 'Windows Media Video with Windows Media Audio for Creative Zen players.', 31,
          codec=vlist(['WMV2']), size=vlist(['320x240']),
          vbr=vlist(['384', '512', '768'], 1), fps=vlist(['Original', '25', '29.97'], 0),
          acodec=vlist(['WMA']), abr=vlist(['96', '128', '160'], 1), sr=vlist(['44100']), ch=vlist(['Stereo'])),
    video('14_Portable_Players', 'archos_xvid.xml', 'Portable Players', 3, 'avi', 'avi', 'Archos AVI XviD (720x480)',
          'XviD video with MP3 sound in AVI for Archos media players.', 32,
          codec=vlist(['XviD']), size=vlist(['720x480', '640x480', '320x240'], 0),
          vbr=vlist(['768', '1000', '1500', '2000'], 2), fps=vlist(['Original', '25', '29.97'], 0),
          acodec=MP3, abr=vlist(['96', '128', '160', '192'], 1), sr=vlist(['44100']), ch=vlist(['Stereo'])),
    video('14_Portable_Players', 'mp4_player.xml', 'Portable Players', 4, 'avi', 'avi', 'MP4 Player AVI (320x240)',
          'XviD video with MP3 sound in AVI for small MP4/MP3 players.', 33,
          codec=vlist(['XviD']), size=vlist(['320x240', '220x176', '160x128'], 0),
          vbr=vlist(['256', '384', '512', '768'], 1), fps=vlist(['15', '20', '25'], 2),
          acodec=MP3, abr=vlist(['64', '96', '128'], 2), sr=vlist(['44100']), ch=vlist(STEREO, 0)),
    video('14_Portable_Players', 'sansa_mpeg4.xml', 'Portable Players', 5, 'mp4', 'mp4', 'Sansa MP4 (220x176)',
          'MPEG-4 video with AAC sound for SanDisk Sansa players.', 34,
          codec=vlist(['MPEG-4']), size=vlist(['220x176', '320x240'], 0),
          vbr=vlist(['192', '256', '384'], 1), fps=vlist(['15', '20', '25'], 1),
          acodec=AAC, abr=vlist(['64', '96', '128'], 2), sr=vlist(['44100']), ch=vlist(['Stereo'])),
    # --- Game consoles -----------------------------------------------------------------------------------
    video('15_Game_Consoles', 'ps3_h264.xml', 'Game Consoles', 0, 'mp4', 'mp4', 'PS3 H.264 Video (*.mp4)',
          'High-definition H.264/AVC video with AAC sound for the PlayStation 3.', 35,
          codec=vlist(['H.264']), size=vlist(['1280x720', '1920x1080', '720x480'], 0),
          vbr=vlist(['2000', '3000', '4000', '6000'], 1), fps=vlist(FPS, 0),
          acodec=AAC, abr=vlist(['128', '160', '192'], 1), sr=vlist(['48000', '44100'], 0),
          ch=vlist(['Stereo'])),
    video('15_Game_Consoles', 'ps3_divx.xml', 'Game Consoles', 1, 'avi', 'avi', 'PS3 DivX Video (*.avi)',
          'DivX video with MP3 sound for the PlayStation 3.', 35,
          codec=vlist(['DivX']), size=vlist(['720x480', '1280x720', '640x480'], 0),
          vbr=vlist(['1000', '1500', '2000', '3000'], 2), fps=vlist(FPS, 0),
          acodec=MP3, abr=vlist(['128', '160', '192'], 1), sr=vlist(['48000', '44100'], 0), ch=vlist(['Stereo'])),
    video('15_Game_Consoles', 'xbox360_wmv.xml', 'Game Consoles', 2, 'wmv', 'wmv', 'Xbox 360 WMV Video (*.wmv)',
          'Windows Media Video with Windows Media Audio for the Xbox 360.', 36,
          codec=vlist(['WMV2']), size=vlist(['1280x720', '720x480', '640x480'], 0),
          vbr=vlist(['2000', '3000', '4000', '6000'], 1), fps=vlist(FPS, 0),
          acodec=vlist(['WMA']), abr=vlist(['128', '160', '192'], 1), sr=vlist(['48000', '44100'], 0),
          ch=vlist(['Stereo'])),
    video('15_Game_Consoles', 'xbox360_h264.xml', 'Game Consoles', 3, 'mp4', 'mp4', 'Xbox 360 H.264 Video (*.mp4)',
          'H.264/AVC video with AAC sound for the Xbox 360.', 36,
          codec=vlist(['H.264']), size=vlist(['1280x720', '720x480', '640x480'], 0),
          vbr=vlist(['2000', '3000', '4000', '6000'], 1), fps=vlist(FPS, 0),
          acodec=AAC, abr=vlist(['128', '160', '192'], 1), sr=vlist(['48000', '44100'], 0), ch=vlist(['Stereo'])),
    video('15_Game_Consoles', 'wii_mjpeg.xml', 'Game Consoles', 4, 'avi', 'avi', 'Wii Motion JPEG (*.avi)',
          'Motion JPEG video with PCM sound in AVI for the Wii Photo Channel.', 37,
          codec=vlist(['MJPEG']), size=vlist(['640x480', '320x240'], 0),
          vbr=vlist(['4000', '6000', '8000'], 1), fps=vlist(['Original', '25', '29.97', '30'], 0),
          acodec=vlist(['PCM']), abr=EMPTY, sr=vlist(['44100', '22050'], 0), ch=vlist(STEREO, 0),
          quick=presets(('Low Quality (smaller file)', 0, 0), ('Normal Quality', 1, 0),
                        ('High Quality (larger file)', 2, 0))),
    # --- Audio -------------------------------------------------------------------------------------------
    audio('16_Audio', 'm4a.xml', 0, 'm4a', 'm4a', 'AAC Audio (*.m4a)',
          'AAC sound in an M4A file, for iTunes, the iPod and most players.', 38,
          acodec=AAC, abr=vlist(['64', '96', '128', '160', '192', '256', '320'], 2), sr=SR_44,
          ch=vlist(STEREO, 0)),
    audio('16_Audio', 'ac3.xml', 1, 'ac3', 'ac3', 'AC3 Audio (*.ac3)',
          'Dolby Digital (AC3) sound, as on DVDs.', 39,
          acodec=vlist(['AC3']), abr=vlist(['128', '192', '256', '384', '448'], 2),
          sr=vlist(['48000', '44100'], 0), ch=vlist(STEREO, 0)),
    audio('16_Audio', 'mp3.xml', 2, 'mp3', 'mp3', 'MP3 Audio (*.mp3)',
          'MP3 sound with the title, artist and album written into the file.', 40,
          acodec=MP3, abr=MP3_RATES, sr=vlist(['44100', '48000', '32000'], 0), ch=vlist(STEREO, 0)),
    audio('16_Audio', 'wma.xml', 3, 'wma', 'wma', 'WMA Audio (*.wma)',
          'Windows Media Audio, for Windows Media Player.', 41,
          acodec=vlist(['WMA']), abr=vlist(['64', '96', '128', '160', '192'], 2), sr=SR_44, ch=vlist(STEREO, 0)),
    audio('16_Audio', 'ogg.xml', 4, 'ogg', 'ogg', 'OGG Vorbis Audio (*.ogg)',
          'Ogg Vorbis sound, a free format.', 42,
          acodec=vlist(['Vorbis']), abr=vlist(['96', '128', '160', '192', '256'], 1), sr=SR_44,
          ch=vlist(STEREO, 0)),
    audio('16_Audio', 'aac.xml', 5, 'aac', 'aac', 'AAC Audio (*.aac)',
          'Raw AAC sound (ADTS), for players that read .aac files.', 38,
          acodec=AAC, abr=vlist(['64', '96', '128', '160', '192'], 2), sr=SR_44, ch=vlist(STEREO, 0)),
    audio('16_Audio', 'mp3_voice.xml', 6, 'mp3', 'mp3', 'MP3 Voice (*.mp3)',
          'MP3 sound at a low rate for speech: mono, 22 kHz.', 44,
          acodec=MP3, abr=vlist(['32', '48', '64'], 1), sr=vlist(['22050']), ch=vlist(['Mono'])),
    audio('16_Audio', 'wav.xml', 7, 'wav', 'wav', 'WAV Audio (*.wav)',
          'Uncompressed PCM sound in a WAV file, CD quality.', 43,
          acodec=vlist(['PCM']), abr=EMPTY, sr=vlist(['44100', '48000', '22050'], 0), ch=vlist(STEREO, 0)),
    audio('16_Audio', 'wav_voice.xml', 8, 'wav', 'wav', 'WAV Voice (*.wav)',
          'Uncompressed PCM sound for speech: mono, 22 kHz.', 44,
          acodec=vlist(['PCM']), abr=EMPTY, sr=vlist(['22050', '16000', '11025', '8000'], 0), ch=vlist(['Mono'])),
]


def attrs(**values):
    return ' '.join('%s=%s' % (k, quoteattr(str(v))) for k, v in values.items())


def write_list(out, name, vl):
    values = vl['values']
    current = values[vl['default']] if values else ''
    out.append('      <%s %s>' % (name, attrs(list_index=vl['default'], value=current,
                                              value_list_count=len(values), style=vl['style'])))
    for v in values:
        out.append('        <value_list %s/>' % attrs(value=v))
    out.append('      </%s>' % name)


def profile_xml(p):
    out = ['<?xml version="1.0"?>', '<output_profile>']
    out.append('  <format %s/>' % attrs(format=p['format'], ext=p['ext'], desc_s=p['desc_s'], desc_l=p['desc_l'],
                                        list_index=p['local'], ProfileType=p['category'], ProfileIcon=p['icon']))
    out.append('  <parameters>')
    out.append('    <quicksettings>')
    q = p['quick']
    out.append('      <quicksetting %s>' % attrs(style=5 if len(q['items']) > 1 else 1, list_index=q['default'],
                                                 value_list_count=len(q['items'])))
    for i, (name, vb, ab) in enumerate(q['items']):
        out.append('        <item %s/>' % attrs(id=i, name=name, vb=vb, ab=ab))
    out.append('      </quicksetting>')
    out.append('    </quicksettings>')
    for group in ('video', 'audio'):
        out.append('    <%s>' % group)
        for name, vl in p[group]:
            write_list(out, name, vl)
        out.append('    </%s>' % group)
    out.append('  </parameters>')
    out.append('</output_profile>')
    return '\r\n'.join(out) + '\r\n'


def check():
    names = [c[0] for c in CATEGORIES]
    assert len(CATEGORIES) >= 18 and names[0] == 'Recent Profiles' and names[17] == 'All Profiles'
    ids = {}
    for p in PROFILES:
        start = CATEGORIES[names.index(p['category'])][1]
        pid = start + p['local']
        assert pid not in ids, 'duplicate id %d' % pid
        ids[pid] = p
        is_audio = not p['video'][0][1]['values']
        assert is_audio == (pid >= 300), 'id %d: video ids are below 300, audio ids 300 and up' % pid
        for group in ('video', 'audio'):
            for name, vl in p[group]:
                assert 0 <= vl['default'] < max(len(vl['values']), 1), (pid, name)
        vbr = p['video'][2][1]['values']
        abr = p['audio'][1][1]['values']
        for name, vb, ab in p['quick']['items']:
            assert vb < max(len(vbr), 1) and ab < max(len(abr), 1), (pid, name)
    for pid in (6, 10, 302, 307, 308):
        assert pid in ids, 'id %d is required' % pid
    assert ids[10]['format'] == 'dvd'


def main():
    check()
    os.makedirs(ROOT, exist_ok=True)
    config = ['<?xml version="1.0"?>', '<profile_config>']
    for position, (name, start, icon) in enumerate(CATEGORIES):
        config.append('  <profile_item %s/>' % attrs(id=position, name=name, profileIDStart=start,
                                                     profileIconIndex=icon))
    config.append('</profile_config>')
    with open(os.path.join(ROOT, 'ProfileConfig.xml'), 'w', newline='') as f:
        f.write('\r\n'.join(config) + '\r\n')
    for p in PROFILES:
        folder = os.path.join(ROOT, p['folder'])
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, p['file']), 'w', newline='', encoding='ascii') as f:
            f.write(profile_xml(p))
    print('%d categories, %d profiles written to %s' % (len(CATEGORIES), len(PROFILES), os.path.normpath(ROOT)))


if __name__ == '__main__':
    sys.exit(main())
