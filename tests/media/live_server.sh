#!/usr/bin/env bash
# Runs one live streaming server on 127.0.0.1:PORT, fed by ffmpeg, in the foreground until killed.
#   live_server.sh KIND PORT DIR
# KIND: icecast (mounts /live.mp3 and /live.ogg), hls (nginx serving /live.m3u8),
#       rtsp (GStreamer RTSP server, /live), httpts (ffmpeg's own listener, /live.ts).
# DIR: a private folder for configuration, logs and segments. Binds 127.0.0.1 only. Killing the
# process group stops the server and its feeders; started again, it serves the same address.
set -u
# Its own process group, so that stopping it (kill 0 on exit included) reaches only its servers.
[ "$(ps -o pgid= -p $$ | tr -d ' ')" = "$$" ] || exec setsid "$0" "$@"
kind=$1 port=$2 dir=$3
mkdir -p "$dir"
rm -f "$dir/ready"
trap 'kill 0' EXIT TERM INT
# Writes DIR/ready once the stream can be played.
ready() { touch "$dir/ready"; }
listening() { ss -Hltn "sport = :$port" | grep -q .; }  # without connecting: ffmpeg's listener serves one client
answers() { [ "$(curl -s -m 1 -o /dev/null -w '%{http_code}' "http://127.0.0.1:$port$1")" = 200 ]; }
# A feeder that starts again whenever it ends (the server not up yet, a source dropped).
again() { while :; do "$@"; sleep 0.3; done; }
tone() { echo "-re -f lavfi -i sine=frequency=440:sample_rate=44100"; }
picture() { echo "-re -f lavfi -i testsrc=size=160x120:rate=25"; }
# A server package that is missing ends the script at once (the test then fails).
need() { for c in "$@"; do command -v "$c" >/dev/null || { echo "live_server.sh: $c is missing" >&2; exit 127; }; done; }
need ffmpeg ss curl
case $kind in
icecast) need icecast2 ;;
hls) need nginx ;;
rtsp) /usr/bin/python3 -c "import gi; gi.require_version('GstRtspServer', '1.0')" ||
        { echo "live_server.sh: python3-gi or gir1.2-gst-rtsp-server-1.0 is missing" >&2; exit 127; } ;;
esac
case $kind in
icecast)
  mkdir -p "$dir/log"
  cat > "$dir/icecast.xml" <<XML
<icecast>
  <limits><clients>20</clients><sources>4</sources><source-timeout>10</source-timeout>
    <burst-on-connect>0</burst-on-connect></limits>
  <authentication><source-password>hackme</source-password><admin-user>admin</admin-user>
    <admin-password>hackme</admin-password></authentication>
  <hostname>127.0.0.1</hostname>
  <listen-socket><port>$port</port><bind-address>127.0.0.1</bind-address></listen-socket>
  <fileserve>0</fileserve>
  <paths><basedir>$dir</basedir><logdir>$dir/log</logdir><webroot>/usr/share/icecast2/web</webroot>
    <adminroot>/usr/share/icecast2/admin</adminroot><pidfile>$dir/icecast.pid</pidfile></paths>
  <logging><errorlog>error.log</errorlog><accesslog>access.log</accesslog><loglevel>2</loglevel></logging>
  <security><chroot>0</chroot><changeowner><user>nobody</user><group>nogroup</group></changeowner></security>
</icecast>
XML
  # Icecast will not run as root: it changes to nobody, who must reach its folder.
  chmod -R a+rwX "$dir"; chmod a+x "$(dirname "$dir")"
  icecast2 -c "$dir/icecast.xml" &
  until listening; do sleep 0.1; done
  again ffmpeg -nostdin -loglevel quiet $(tone) -ac 2 -c:a libmp3lame -b:a 64k -content_type audio/mpeg \
    -f mp3 "icecast://source:hackme@127.0.0.1:$port/live.mp3" &
  again ffmpeg -nostdin -loglevel quiet $(tone) -ac 2 -c:a libvorbis -b:a 64k -content_type application/ogg \
    -f ogg "icecast://source:hackme@127.0.0.1:$port/live.ogg" &
  until answers /live.mp3 && answers /live.ogg; do sleep 0.2; done
  ;;
hls)
  rm -rf "$dir/www"; mkdir -p "$dir/www"
  cat > "$dir/nginx.conf" <<CONF
daemon off;
master_process off;
error_log $dir/error.log;
pid $dir/nginx.pid;
events { worker_connections 64; }
http {
  access_log off;
  client_body_temp_path $dir; proxy_temp_path $dir; fastcgi_temp_path $dir; uwsgi_temp_path $dir; scgi_temp_path $dir;
  types { application/vnd.apple.mpegurl m3u8; video/mp2t ts; }
  server { listen 127.0.0.1:$port; root $dir/www; location / { add_header Cache-Control no-cache; } }
}
CONF
  ffmpeg -nostdin -loglevel error $(picture) -c:v libx264 -preset ultrafast -g 25 \
    -f hls -hls_time 1 -hls_list_size 6 -hls_flags delete_segments "$dir/www/live.m3u8" &
  nginx -p "$dir" -c "$dir/nginx.conf" &
  until listening && [ "$(ls "$dir/www" | grep -c '\.ts$')" -ge 2 ]; do sleep 0.2; done
  ;;
rtsp)
  /usr/bin/python3 - "$port" <<'PY' &
import sys, gi
gi.require_version('Gst', '1.0'); gi.require_version('GstRtspServer', '1.0')
from gi.repository import Gst, GstRtspServer, GLib
Gst.init(None)
server = GstRtspServer.RTSPServer()
server.set_address('127.0.0.1'); server.set_service(sys.argv[1])
factory = GstRtspServer.RTSPMediaFactory()
factory.set_launch('( videotestsrc is-live=true ! video/x-raw,width=160,height=120,framerate=25/1 ! '
                   'x264enc tune=zerolatency speed-preset=ultrafast key-int-max=25 ! rtph264pay name=pay0 pt=96 )')
factory.set_shared(True)
server.get_mount_points().add_factory('/live', factory)
server.attach(None)
GLib.MainLoop().run()
PY
  until listening; do sleep 0.1; done
  ;;
httpts)
  # One client a run: listens again for the next.
  again ffmpeg -nostdin -loglevel quiet $(picture) -c:v libx264 -preset ultrafast -g 25 -f mpegts \
    -listen 1 "http://127.0.0.1:$port/live.ts" &
  until listening; do sleep 0.1; done
  ;;
*) echo "unknown kind $kind" >&2; exit 2 ;;
esac
ready
wait
