#include "lumacast_webrtc/discovery.h"

#include <QObject>
#include <QTimer>

#include <avahi-client/client.h>
#include <avahi-client/publish.h>
#include <avahi-common/alternative.h>
#include <avahi-common/error.h>
#include <avahi-common/malloc.h>

#include "avahi_qt_poll.h"
#include "lumacast_protocol/messages.h"

namespace lumacast {

namespace {

struct Service {
  std::string id;
  std::string name;
  bool requirePin = true;
  int port = 0;
};

std::string alternativeName(const std::string& name) {
  char* next = avahi_alternative_service_name(name.c_str());
  std::string result = next;
  avahi_free(next);
  return result;
}

}  // namespace

struct ReceiverAdvertiser::Impl {
  AvahiQtPoll poll;
  AvahiClient* client = nullptr;
  // The handle of the current publication; absent when nothing is published.
  AvahiEntryGroup* group = nullptr;
  // A client whose daemon went away, freed from the loop (not inside its own callback).
  AvahiClient* failed = nullptr;
  Service service;
  std::string instanceName;
  // Owns the deferred clean-up of a failed client, so it cannot outlive this object.
  QObject context;

  ~Impl() {
    // Freeing the client frees its groups too.
    if (client) avahi_client_free(client);
    if (failed) avahi_client_free(failed);
  }

  void connectClient() {
    if (client) return;
    int error = 0;
    AvahiClient* made = avahi_client_new(poll.api(), static_cast<AvahiClientFlags>(0), &Impl::onClientState, this, &error);
    if (!made) throw AdvertiseError(avahi_strerror(error));
    client = made;
  }

  // Adds the service to the (new or reset) group and commits it. A name that is already taken
  // on this host is refused at once; the alternative is tried instead.
  void publish(AvahiClient* c) {
    if (!group) {
      group = avahi_entry_group_new(c, &Impl::onGroupState, this);
      if (!group) throw AdvertiseError(avahi_strerror(avahi_client_errno(c)));
    }
    const std::string id = "id=" + service.id;
    const std::string version = "v=" + std::to_string(kProtocolVersion);
    const std::string pin = std::string("pin=") + (service.requirePin ? "1" : "0");
    for (;;) {
      const int result = avahi_entry_group_add_service(
          group, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, static_cast<AvahiPublishFlags>(0), instanceName.c_str(),
          kServiceType, nullptr, nullptr, static_cast<uint16_t>(service.port), id.c_str(), version.c_str(),
          "product=Tavio", pin.c_str(), static_cast<const char*>(nullptr));
      if (result == AVAHI_ERR_COLLISION) {
        instanceName = alternativeName(instanceName);
        continue;
      }
      if (result < 0) throw AdvertiseError(avahi_strerror(result));
      break;
    }
    const int committed = avahi_entry_group_commit(group);
    if (committed < 0) throw AdvertiseError(avahi_strerror(committed));
  }

  void withdraw() {
    if (!group) return;
    avahi_entry_group_free(group);
    group = nullptr;
  }

  // Re-publishing from a daemon callback has no caller to report to: the service stays
  // unpublished until the next start.
  void republish(AvahiClient* c) {
    try {
      publish(c);
    } catch (const AdvertiseError&) {
      withdraw();
    }
  }

  static void onClientState(AvahiClient* c, AvahiClientState state, void* userdata) {
    auto* self = static_cast<Impl*>(userdata);
    switch (state) {
      case AVAHI_CLIENT_S_RUNNING:
        // The host name is (again) established: services reset during a host collision go back.
        if (self->group && avahi_entry_group_is_empty(self->group)) self->republish(c);
        break;
      case AVAHI_CLIENT_S_COLLISION:
      case AVAHI_CLIENT_S_REGISTERING:
        if (self->group) avahi_entry_group_reset(self->group);
        break;
      case AVAHI_CLIENT_FAILURE:
        // The daemon went away; the next start connects afresh.
        if (self->client == c && !self->failed) {
          self->client = nullptr;
          self->group = nullptr;
          self->failed = c;
          QTimer::singleShot(0, &self->context, [self] {
            avahi_client_free(self->failed);
            self->failed = nullptr;
          });
        }
        break;
      case AVAHI_CLIENT_CONNECTING:
        break;
    }
  }

  static void onGroupState(AvahiEntryGroup* g, AvahiEntryGroupState state, void* userdata) {
    auto* self = static_cast<Impl*>(userdata);
    if (state != AVAHI_ENTRY_GROUP_COLLISION || self->group != g) return;
    // Another host has a service of this name: the usual way out is the next alternative name.
    self->instanceName = alternativeName(self->instanceName);
    avahi_entry_group_reset(g);
    self->republish(avahi_entry_group_get_client(g));
  }
};

ReceiverAdvertiser::ReceiverAdvertiser() : impl_(std::make_unique<Impl>()) {}

ReceiverAdvertiser::~ReceiverAdvertiser() = default;

QCoro::Task<> ReceiverAdvertiser::start(std::string id, std::string name, bool requirePin, int port) {
  co_await stop();
  impl_->connectClient();
  impl_->service = {std::move(id), std::move(name), requirePin, port};
  impl_->instanceName = impl_->service.name;
  try {
    impl_->publish(impl_->client);
  } catch (const AdvertiseError&) {
    impl_->withdraw();
    throw;
  }
}

QCoro::Task<> ReceiverAdvertiser::stop() {
  impl_->withdraw();
  co_return;
}

bool ReceiverAdvertiser::published() const { return impl_->group != nullptr; }

std::string ReceiverAdvertiser::instanceName() const { return impl_->instanceName; }

}  // namespace lumacast
