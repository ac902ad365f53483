% areas.ctl -- message and file areas of The Lamplighter BBS, on Linux
%
% Maximus runs natively here: every area lives below /srv/bbs.

Area 1
        MsgInfo         Sysop chatter
        MsgName         /srv/bbs/msg/chat/
        MsgAccess       Normal
        FileInfo        New uploads (not yet checked)
        FileAccess      Normal
        Download        /srv/bbs/file/newup/
        Upload          /srv/bbs/file/newup/
End Area

Area 2
        FileInfo        Utilities: archivers, viewers, disk tools
        FileAccess      Normal
        Download        /srv/bbs/file/util/
        Upload          /srv/bbs/file/newup/
End Area

Area 3
        FileInfo        Games and diversions
        FileAccess      Normal
        Download        /srv/bbs/file/games/
        Upload          /srv/bbs/file/newup/
End Area

Area 4
        MsgInfo         FidoNet SysOp echo
        MsgName         /srv/bbs/msg/sysop/
        EchoMail        SYSOP
        Origin          The Lamplighter BBS, a board of our own
End Area
