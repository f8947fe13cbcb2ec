from _transition import WORK, done


def build():
    return done(WORK)
