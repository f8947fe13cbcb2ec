from _transition import REST, done


def build():
    return done(REST)
