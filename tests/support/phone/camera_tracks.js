// The fake camera as a phone sends it, shared by the test phone and the benchmark's reference
// sender. Query: width and height (1280 x 720 unless given), codec (VP8, VP9 or H264).
function cameraMedia(query) {
  return navigator.mediaDevices.getUserMedia({
    video: {width: Number(query.get('width') || 1280), height: Number(query.get('height') || 720)}, audio: true});
}

// Every track on a send-only transceiver; video restricted to the query's codec when one is given.
function addCameraTracks(pc, media, query) {
  for (const track of media.getTracks()) {
    const transceiver = pc.addTransceiver(track, {direction: 'sendonly', streams: [media]});
    if (track.kind === 'video' && query.get('codec')) {
      const wanted = 'video/' + query.get('codec').toLowerCase();
      transceiver.setCodecPreferences(
          RTCRtpSender.getCapabilities('video').codecs.filter((c) => c.mimeType.toLowerCase() === wanted));
    }
  }
}
